// story/texts.js: to be written.
