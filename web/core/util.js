// core/util.js: to be written.
