// audio/scares.js: to be written.
