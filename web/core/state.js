// core/state.js: to be written.
