// world/props.js: to be written.
