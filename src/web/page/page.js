// The page's script: every part, each after the parts it imports, in the order they start in.
// The parts that only listen (the layout, the menus, the keys, the input line, the commands, the
// rooms and the installing) are here for what they set up.
import './dom.js';
import './names.js';
import './log.js';
import './layout.js';
import './live.js';
import './sound.js';
import './panel.js';
import './playback.js';
import './dialogs.js';
import './menus.js';
import './keys.js';
import './input.js';
import './commands.js';
import './status.js';
import './net.js';
import './install.js';
import './main.js';
