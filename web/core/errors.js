// core/errors.js: to be written.
