// world/build.js: to be written.
