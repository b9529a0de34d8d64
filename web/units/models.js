// units/models.js: to be written.
