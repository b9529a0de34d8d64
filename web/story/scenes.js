// story/scenes.js: the painted ending scenes (drawScene and its painters), the cut-out sprites SPR drawn by dspr,
// and the finale score (finMusic, finMusicStop). Writes FM.

// Cut-out sprites: size in pixels and ax, the x of the figure's foot point within the image.
const SPR = {
  stalker: { w: 108, h: 398, ax: 54, src: '{{asset:spr-stalker.webp}}' },
  husk: { w: 116, h: 307, ax: 58, src: '{{asset:spr-husk.webp}}' },
  mannequin: { w: 70, h: 256, ax: 35, src: '{{asset:spr-mannequin.webp}}' },
  mobile: { w: 248, h: 339, ax: 124, src: '{{asset:spr-mobile.webp}}' },
  foreman: { w: 354, h: 491, ax: 177, src: '{{asset:spr-foreman.webp}}' },
  understudy: { w: 110, h: 367, ax: 55, src: '{{asset:spr-understudy.webp}}' },
  archivist: { w: 146, h: 432, ax: 73, src: '{{asset:spr-archivist.webp}}' },
  unit07: { w: 106, h: 249, ax: 53, src: '{{asset:spr-unit07.webp}}' },
  milaS: { w: 78, h: 210, ax: 39, src: '{{asset:spr-milaS.webp}}' },
  milaSw: { w: 138, h: 210, ax: 39, src: '{{asset:spr-milaSw.webp}}' },
  milaSd: { w: 116, h: 210, ax: 39, src: '{{asset:spr-milaSd.webp}}' },
  milaOut: { w: 137, h: 210, ax: 98, src: '{{asset:spr-milaOut.webp}}' },
  milaT: { w: 450, h: 292, ax: 239, src: '{{asset:spr-milaT.webp}}' },
  milaT0: { w: 450, h: 292, ax: 239, src: '{{asset:spr-milaT0.webp}}' },
  milaP1: { w: 489, h: 370, ax: 278, src: '{{asset:spr-milaP1.webp}}' },
  milaP2: { w: 422, h: 457, ax: 211, src: '{{asset:spr-milaP2.webp}}' },
  milaP3: { w: 422, h: 469, ax: 211, src: '{{asset:spr-milaP3.webp}}' },
  milaTE: { w: 422, h: 250, ax: 211, src: '{{asset:spr-milaTE.webp}}' },
};

// The workshop tableau: the seven units in drawing order, offsets from the stage centre in u (y below the floor).
const WS_U = [
  { k: 'foreman', x: -530, y: 0 },
  { k: 'archivist', x: -365, y: 10 },
  { k: 'stalker', x: -258, y: -6 },
  { k: 'husk', x: 262, y: -6 },
  { k: 'mannequin', x: 338, y: 12 },
  { k: 'understudy', x: 412, y: 0 },
  { k: 'mobile', x: 548, y: 14 },
];

let FM = null; // the finale score's master gain while it plays

// the sprites load with the page, so the finales never wait for them
for (const k in SPR) {
  const im = new Image();
  im.src = SPR[k].src;
  SPR[k].img = im;
}

function ez(k) {
  return k < 0.5 ? 2 * k * k : 1 - (2 - 2 * k) * (2 - 2 * k) / 2;
}

function glowAt(c, x, y, r, col, a) {}

function dspr(c, k, x, fy, s, dk, al) {
  return false;
}

function drawScene(c, W, H, S, t, p, F, dt) {}

function finMusic() {}

function finMusicStop() {}
