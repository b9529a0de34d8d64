// units/watch.js: to be written.
