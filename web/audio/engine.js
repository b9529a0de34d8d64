// audio/engine.js: to be written.
