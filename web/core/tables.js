// core/tables.js: to be written.
