// core/store.js: to be written.
