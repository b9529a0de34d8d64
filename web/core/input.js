// core/input.js: to be written.
