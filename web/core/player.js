// core/player.js: to be written.
