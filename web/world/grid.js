// world/grid.js: to be written.
