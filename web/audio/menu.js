// audio/menu.js: to be written.
