// audio/steps.js: to be written.
