// render/renderer.js: to be written.
