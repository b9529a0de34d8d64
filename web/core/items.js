// core/items.js: to be written.
