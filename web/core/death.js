// core/death.js: to be written.
