// world/office.js: to be written.
