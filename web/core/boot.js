// core/boot.js: to be written.
