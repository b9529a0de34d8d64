// story/scenes.js: to be written.
