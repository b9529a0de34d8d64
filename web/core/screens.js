// core/screens.js: to be written.
