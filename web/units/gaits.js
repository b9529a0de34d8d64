// units/gaits.js: to be written.
