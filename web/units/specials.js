// units/specials.js: to be written.
