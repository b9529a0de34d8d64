// core/hud.js: to be written.
