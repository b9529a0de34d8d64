// units/roster.js: to be written.
