// world/layouts.js: to be written.
