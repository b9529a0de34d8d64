// story/texts.js: every story text of the nights (hints, Mila's letters, chapter cards, memories, night-6 scenes)
// and the name reveal. Writes NAMEOK; until it is set the page shows "???" for the name, except inside letters.

// One line per night, shown as a toast shortly after the night starts.
const INTRO = [
  'A note taped to the wall, in pencil: Alex, don\'t run. Noise calls them.',
  'Night watch. {mon}: monitor. {doorL} / {doorR}: close the doors. Power is limited. Hold until 6 AM.',
  'Hold {use} to turn a valve. It is loud. Not every valve is real. The voice in the walls knows your name.',
  'The mannequins in the hall have turned their heads toward you. Nobody saw them do it.',
  'The wallpaper is yellow. Behind every door there is another door.',
  'The workshop smells of oil and old paper. They brought Mila down here and strapped her to a table among the benches. Something stands very still.',
];

// Letter 6 is the same in every loop: whatever happened before, this is the one she meant.
const LETTER6 = [
  'Alex,',
  'You are standing where Dad built you. Don\'t be frightened of that. He was so careful with you.',
  'Take the letters to the last drawer. They fit exactly. They always did.',
  'Whatever you decide tonight, I will have loved a brother twice. That is more than most people get.',
];

const LETTERS = [
  ['Dear Alex,',
    'There is a thermos of tea by the third fuse box. It will be cold by the time you find it. I never learned to time these things.',
    'Dad whistled when he oiled the conveyor, two notes, up and down. If you hear whistling behind a wall tonight, it isn\'t him. Don\'t follow it.',
    'You won\'t remember much. That\'s all right. I remember enough for both of us.'],
  ['Dear Alex,',
    'The mobile over the crib played the same four notes every night. After, Dad took the music box out of it. Somebody put it back.',
    'It hums at the door now. It isn\'t asking to come in. It\'s asking you to stay.',
    'Keep the doors shut and mind the power. Six o\'clock comes, whatever it feels like.'],
  ['Dear Alex,',
    'The pipes down there were the last thing Dad built. He made the Foreman to carry them, and it never put them down.',
    'It never learned to see in the dark. It didn\'t have to. It hears a valve turn from the far end of the basement.',
    'Turn them slowly. Breathe quietly. It is only doing its job.'],
  ['Dear Alex,',
    'Every December we stood in the showroom window and counted the people walking by. You counted the mannequins too. You said they were people who were very tired.',
    'One of them has a tag in your handwriting. I don\'t know how. Don\'t take it off.',
    'Don\'t look away from them for long. They have waited a long time for somebody to watch them.'],
  ['Alex,',
    'I write to you every night. Every morning the pages are back in the drawer, folded the way I folded them. Unread.',
    'I keep the last drawer empty in case you ever ask to leave. I won\'t stop you. I promised.',
    'The archive goes on longer than it should. Don\'t count the doors.'],
  LETTER6,
];

const LETTERS2 = [
  ['Dear Alex,',
    'A year of letters now. The old thermos broke, so there is a new one by the fuse box. It\'s green. You\'d hate it.',
    'I hope you use a different door this time. I hope a lot of things.',
    'I\'m less brave than I was last winter. Keep walking anyway.'],
  ['Dear Alex,',
    'Two years. I caught myself humming the four notes at the sink this morning and had to sit down.',
    'Whatever lives in the crib room knows the tune better than I do. It knows where the pauses go.',
    'Watch the doors. It is patient.'],
  ['Dear Alex,',
    'The pipes never stopped. There are more valves down there than there should be.',
    'Some of them were put there to fool you. Dad didn\'t build those. I don\'t know who did.',
    'If a wheel turns too easily, let go of it.'],
  ['Dear Alex,',
    'The tags on the mannequins are in your handwriting. Your school handwriting, the big careful letters.',
    'You never wrote them. You hadn\'t been built yet.',
    'Don\'t ask me who did. Just collect them.'],
  ['Alex,',
    'I opened the archive drawers. All your drawings are in there, in order, dated, pressed flat between clean sheets.',
    'I didn\'t keep them. Somebody did, somebody who isn\'t me.',
    'If you meet whoever it was, thank them for me.'],
  LETTER6,
];

const LETTERS3 = [
  ['Dear Alex,',
    'Three years. I\'m thirty-two now. There is grey at my temples. You\'d laugh.',
    'I still bring the thermos. It\'s never warm by the time you get there. I bring it anyway.',
    'Keep walking.'],
  ['Dear Alex,',
    'The music box has stopped. Not broken. Stopped, the way a person stops to listen.',
    'If the Mobile goes quiet at the door, check the cameras. Don\'t open it to look.',
    'I sat behind the glass with you once, the whole night. You never knew I was there.'],
  ['Dear Alex,',
    'Dad said the Foreman was made to listen, so that nothing down there would ever be lost.',
    'You are what it\'s looking for. You always were.',
    'Be careful what it hears.'],
  ['Dear Alex,',
    'There are eight mannequins in the showroom. Then there are three.',
    'I know which are which. They\'re waiting for me.',
    'Tonight I\'ll stand among them. Don\'t look for my face.'],
  ['Alex,',
    'Three years of letters, and not one of them read.',
    'One day I\'ll run out of ways to say come home.',
    'You know the way.'],
  LETTER6,
];

// Chapter cards for nights 1 to 5: a title heading and its paragraphs, as markup.
const ENDS = [
  ['<h2>Night 1 survived</h2>',
    '<p>On the wall by the exit, in handwriting you know better than your own: <i>It\'s me, Mila. I\'m alive. Don\'t trust the power when it comes back.</i> The chalk is still wet.</p>'],
  ['<h2>Night 2 survived</h2>',
    '<p>At six the pale thing stood in front of the exit and did not move. It could have touched you. It didn\'t. It only stood there, the way someone stands beside a photograph they want you to look at.</p>'],
  ['<h2>Night 3 survived</h2>',
    '<p>The voice in the walls led you to every valve. It called you Alex. It knew your name, and it knew what you were, long before you did.</p>'],
  ['<h2>Night 4 survived</h2>',
    '<p>The nameplates read Unit 01 to Unit 06. There is one more, screwed to an empty stand with no mannequin on it: <b>Unit 07 – Alex</b>.</p>'],
  ['<h2>The Workshop</h2>',
    '<p>A woman sits at the bench with her hand on a switch. Mila. She is twenty-nine and looks older, and she has been waiting here every night.</p>' +
    '<p>You are Unit 07. Dad built you out of everything he remembered of Alex, who died ten years ago. The fuses were your heart. The battery was how long you had.</p>' +
    '<p>The Stalker, Unit 03, never hunted you out of malice. It was trying to stop you before you reached her.</p>' +
    '<p>She restarts you every night. Tonight she is crying. "Stay," she says. "One more night. Please."</p>'],
];

// Memory fragments, unlocked one per completed night.
const MEM = [
  ['The stairs', 'A hand in the back of your collar at the top of the stairs. "Not that way, Alex." You did not know yet whose hand it was.'],
  ['Statues', 'Statues in the long hall. You always moved first on purpose, so she would laugh.'],
  ['Four notes', 'A mobile turning over a crib. Four notes, every night, until you were asleep.'],
  ['The shoulder', 'Dad lifted you onto the Foreman\'s shoulder, high above the pipes. You weren\'t afraid. It walked so carefully.'],
  ['The window', 'December. The showroom window. Counting the people who walked by, and the ones who stood still.'],
  ['A drawing', 'You gave Dad a drawing of him and the robots, all holding hands. He cried, and pinned it above the workbench.'],
  ['The thermos', 'Every night Mila brought tea to the workbench. "It\'s for Dad," she said. There were always two cups.'],
  ['The switch', 'The first night Dad switched you on, Mila leaned close and asked if you remembered her. You said her name, and every light in the room flickered.'],
  ['The drawer', 'Dad kept one drawer empty for the child who would come home. He never said which child.'],
  ['Your name', 'Alex, seven years old, a gap in his teeth. It was never the machine\'s name. It was always the boy\'s.'],
];

// What a unit remembers when it is calmed on night 6, by identity word.
const MEMSCENE = {
  stalker: 'Stalker stops. A hand at your collar, the top of the stairs: not that way. It was only ever pulling you back.',
  doll: 'The Husk turns its face to you. Statues in the long hall. You always let yourself lose.',
  mobile: 'The Mobile hums four notes. Dad hung it over a crib. The crib was yours.',
  foreman: 'The Foreman lowers its claws. Once it carried you on its shoulder, high above the pipes.',
  understudy: 'The Understudy says your name in her voice and gets it wrong. It only wanted to hear you answer.',
  archivist: 'The Archivist opens a drawer: your drawings, dated, every one kept.',
};

function LET() {
  return cyc >= 3 ? LETTERS3 : cyc === 2 ? LETTERS2 : LETTERS;
}

// A chapter card's title and paragraphs as plain text, from a night's ENDS entry.
function endsText(night) {
  const e = ENDS[night - 1];
  const plain = (s) => s.replace(/<[^>]*>/g, '');
  return { title: plain(e[0]), paras: (e[1].match(/<p>[\s\S]*?<\/p>/g) || []).map(plain) };
}

// The card paragraph of memory fragment k (1-based), or '' past the last one.
function memPara(k) {
  const m = MEM[k - 1];
  return m ? '<span class="memn">Memory unlocked · ' + m[0] + '</span><br>' + m[1] : '';
}

// ---- the name reveal

let NAMEOK = nmStored();

function nmStored() {
  const ok = LEGACY || sget('kw_nm') === '1' || snum('kw_nc') >= 5 || snum('kw_end') > 0;
  if (ok) sput('kw_nm', '1');
  return ok;
}

function revealName() {
  NAMEOK = true;
  sput('kw_nm', '1');
}

function MX(s) {
  return NAMEOK ? s : s.split('Alex').join('???');
}

// Rewrites the name in every text node the page shows, now and whenever text changes, until the reveal.
function nameFilter() {
  const inL = (n) => {
    try {
      const el = n.nodeType === 3 ? n.parentElement : n;
      return !!(el && el.closest && el.closest('.letter'));
    } catch (e) { return false; }
  };
  const fixText = (t) => {
    if (t.data.indexOf('Alex') >= 0 && !inL(t)) t.data = MX(t.data);
  };
  const fix = (n) => {
    if (NAMEOK || inL(n)) return;
    if (n.nodeType === 3) { fixText(n); return; }
    if (n.nodeType !== 1) return;
    // The game script's own text (its tables name Alex) is never shown; rewriting it would copy the whole script.
    const w = document.createTreeWalker(n, NodeFilter.SHOW_TEXT, (t) =>
      (/^(SCRIPT|STYLE)$/.test(t.parentNode.nodeName) ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT));
    for (let t = w.nextNode(); t; t = w.nextNode()) fixText(t);
  };
  const go = () => {
    try { fix(document.body); } catch (e) { /* leave the text as it was */ }
    new MutationObserver((recs) => {
      for (const r of recs) {
        if (NAMEOK) return;
        try {
          if (r.type === 'characterData') fix(r.target);
          else r.addedNodes.forEach(fix);
        } catch (e) { /* leave the text as it was */ }
      }
    }).observe(document.body, { childList: true, subtree: true, characterData: true });
  };
  if (document.body) go();
  else document.addEventListener('DOMContentLoaded', go);
}

nameFilter();
