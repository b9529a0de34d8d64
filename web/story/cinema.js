// story/cinema.js: to be written.
