// render/tiers.js: to be written.
