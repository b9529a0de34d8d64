// world/textures.js: to be written.
