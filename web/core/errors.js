// First of the game script: stop with a panel when the 3D engine did not load, then report every
// later script error in the error box (the message line has its own reporter in the markup).

if (typeof THREE === 'undefined') {
  const scr = document.getElementById('scr');
  scr.className = 'on';
  scr.innerHTML = '<div class="panel"><h2>The 3D engine failed to load</h2>' +
    '<p>Check your connection and reload the page.</p></div>';
  throw new Error('3D engine missing');
}

addEventListener('error', function (e) {
  try {
    let box = document.getElementById('errbox');
    if (!box) {
      box = document.createElement('div');
      box.id = 'errbox';
      document.body.appendChild(box);
    }
    box.textContent = 'Error: ' + e.message + ' @' + (e.lineno || '') + ':' + (e.colno || '');
  } catch (_) { /* the reporter must never raise */ }
});
