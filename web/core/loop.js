// core/loop.js: to be written.
