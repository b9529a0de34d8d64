// core/flow.js: to be written.
