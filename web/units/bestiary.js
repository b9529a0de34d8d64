// units/bestiary.js: to be written.
