meta:
  id: quorvel_army
  title: Quorvel army file (one unit type)
  application: Quorvel Unit Editor, quorvel-arm
  file-extension: arm
  license: MIT
  ks-version: '0.10'
  endian: le
  encoding: windows-1252
doc: |
  One unit type of the strategy game Quorvel: a single record of exactly 252 bytes at
  offset 0, with no header and no gaps (CombatValue starts at the odd offset 223). Numbers
  are unsigned little-endian.

  Texts are fixed-width fields in the Windows-1252 code page. A text shorter than its field
  is followed by a NUL and zero bytes; a text that fills its field has no terminator;
  whatever follows the first NUL is ignored on reading. The five bytes Windows-1252 leaves
  undefined (0x81, 0x8D, 0x8F, 0x90 and 0x9D) stand for the control characters of the same
  number (U+0081 ...), as in the WHATWG Encoding Standard's windows-1252, so every byte
  1..255 is one character. Some JavaScript engines decode windows-1252 as ISO-8859-1 and so
  get the 27 other bytes 0x80..0x9F wrong (Node.js 20.20.2 among them); where that matters,
  decode the texts' bytes with the Encoding Standard's table.

  The fields with a list of values in the editor hold a number (special ability, move
  sound, facing: see the enums, whose docs give the editor's display texts) or a lower-case
  name (races, movement bonuses, combat terrain: see each field). A file may hold a value
  outside the lists or above an editor limit; it is read as stored.
doc-ref: quorvel-arm(1)
seq:
  - id: name
    type: strz
    size: 16
    doc: Offset 0. The unit's name ("Name").
  - id: description
    type: strz
    size: 128
    doc: |
      Offset 16. Free description ("Description"); a line break is stored as CR LF, and
      the editor shows a lone CR or LF as the symbol U+240D or U+240A.
  - id: file_stem
    type: strz
    size: 9
    doc: Offset 144. Base name of the file the record was last saved as, set on every save.
  - id: medal
    type: u1
    doc: Offset 153. "Medal", 0..100 in the editor.
  - id: strength
    type: u1
    doc: Offset 154. "Strength", 0..9 in the editor.
  - id: move
    type: u1
    doc: Offset 155. "Move", 0..99 in the editor.
  - id: hits
    type: u1
    doc: Offset 156. "Hits", 0..4 in the editor.
  - id: turns
    type: u1
    doc: Offset 157. "Turns", 0..5 in the editor.
  - id: upkeep
    type: u1
    doc: Offset 158. "Upkeep", 0..15 in the editor.
  - id: view
    type: u1
    doc: Offset 159. "View", 0..7 in the editor.
  - id: race
    type: strz
    size: 9
    doc: |
      Offset 160. "Race": none, human, dwarf, elf, orc, gnoll, demon, undead or dragon,
      matched ignoring ASCII case.
  - id: second_race
    type: strz
    size: 9
    doc: Offset 169. "Second Race", the same names as race.
  - id: move_bonus1
    type: strz
    size: 9
    doc: |
      Offset 178. First of the "Move bonuses": none, dungeon, hills, fly, forest, ice,
      marsh or woods, matched ignoring ASCII case.
  - id: move_bonus2
    type: strz
    size: 9
    doc: Offset 187. Second movement bonus, the same names as move_bonus1.
  - id: move_bonus3
    type: strz
    size: 9
    doc: Offset 196. Third movement bonus, the same names as move_bonus1.
  - id: move_bonus4
    type: strz
    size: 9
    doc: Offset 205. Fourth movement bonus, the same names as move_bonus1.
  - id: combat_terrain
    type: strz
    size: 9
    doc: |
      Offset 214. Terrain of the "Combat Bonus": none, cavern, city, desert, desertdk
      (shown "Dark Desert"), dungeon, field, forest, hills, ice, lava, marsh, mntns (shown
      "Mountains"), open, plains, road, water or woods, matched ignoring ASCII case.
  - id: combat_value
    type: u2
    doc: Offset 223. Size of the combat bonus ("Combat Bonus Value"), 0..9 in the editor.
  - id: opaque1
    size: 1
    doc: Offset 225. Not interpreted; the editor keeps it as it is.
  - id: cost
    type: u2
    doc: Offset 226. "Cost", 0..10000 in the editor.
  - id: setup
    type: u2
    doc: Offset 228. "Setup", 0..3000 in the editor.
  - id: special_code
    type: u2
    enum: special_ability
    doc: |
      Offset 230. "Special Ability"; the editor shows the code as the first two hex digits
      of the entry's text.
  - id: special_value
    type: u2
    doc: Offset 232. Strength of the special ability ("Special Ability Value"), 0..9 in the editor.
  - id: opaque2
    size: 10
    doc: Offset 234. Not interpreted; the editor keeps it as it is.
  - id: sign
    type: u2
    doc: Offset 244. "Sign", 0..65535.
  - id: move_sound
    type: u1
    enum: move_sound
    doc: Offset 246. "Move Sound", counted from 1.
  - id: facing
    type: u1
    enum: facing
    doc: Offset 247. "Facing", counted from 0.
  - id: sound_marker
    type: u2
    doc: Offset 248. 5 when sounds is not 0, else 0; set on every save.
  - id: sounds
    type: u2
    doc: Offset 250. "Sounds", 0..16 in the editor.
enums:
  special_ability:
    0x00:
      id: none
      doc: Shown as "00 None".
    0x01:
      id: leadership
      doc: Shown as "01 Leadership".
    0x02:
      id: chaos
      doc: Shown as "02 Chaos".
    0x03:
      id: morale
      doc: Shown as "03 Morale".
    0x04:
      id: fear
      doc: Shown as "04 Fear".
    0x05:
      id: siege
      doc: Shown as "05 Siege".
    0x06:
      id: fortify
      doc: Shown as "06 Fortify".
    0x10:
      id: invisibility
      doc: Shown as "10 Invisibility".
    0x1a:
      id: poison
      doc: Shown as "1A Poison".
    0x1b:
      id: disease
      doc: Shown as "1B Disease".
    0x1c:
      id: assassin
      doc: Shown as "1C Assassin".
    0x1e:
      id: missiles
      doc: Shown as "1E Missiles".
    0x20:
      id: trample
      doc: Shown as "20 Trample".
    0x21:
      id: curse
      doc: Shown as "21 Curse".
    0x25:
      id: banding
      doc: Shown as "25 Banding".
    0x26:
      id: acid
      doc: Shown as "26 Acid".
    0x27:
      id: lighting
      doc: Shown as "27 Lighting".
    0x28:
      id: paralysis
      doc: Shown as "28 Paralysis".
    0x29:
      id: warding
      doc: Shown as "29 Warding".
    0x2a:
      id: group_acid
      doc: Shown as "2A Group acid".
    0x2b:
      id: group_lighting
      doc: Shown as "2B Group lighting".
    0x2c:
      id: dragonslayer
      doc: Shown as "2C Dragonslayer".
    0x2d:
      id: demonslayer
      doc: Shown as "2D Demonslayer".
    0x2e:
      id: deathslayer
      doc: Shown as "2E Deathslayer".
    0x2f:
      id: humanslayer
      doc: Shown as "2F Humanslayer".
    0x30:
      id: gnollslayer
      doc: Shown as "30 Gnollslayer".
    0x31:
      id: dwarfslayer
      doc: Shown as "31 Dwarfslayer".
    0x32:
      id: orcslayer
      doc: Shown as "32 Orcslayer".
    0x33:
      id: elfslayer
      doc: Shown as "33 Elfslayer".
    0x34:
      id: group_warding
      doc: Shown as "34 Group warding".
    0x35:
      id: necromancy
      doc: Shown as "35 Necromancy".
    0x36:
      id: lifedrain
      doc: Shown as "36 Lifedrain".
  move_sound:
    1:
      id: walk
      doc: Shown as "Walk".
    2:
      id: march
      doc: Shown as "March".
    3:
      id: stomp
      doc: Shown as "Stomp".
    4:
      id: gallop
      doc: Shown as "Gallop".
    5:
      id: sail
      doc: Shown as "Sail".
    6:
      id: flap
      doc: Shown as "Flap".
    7:
      id: pad
      doc: Shown as "Pad".
    8:
      id: wagon
      doc: Shown as "Wagon".
    9:
      id: soar
      doc: Shown as "Soar".
    10:
      id: fire
      doc: Shown as "Fire".
  facing:
    0:
      id: north
      doc: Shown as "North".
    1:
      id: northwest
      doc: Shown as "Northwest".
    2:
      id: west
      doc: Shown as "West".
    3:
      id: southwest
      doc: Shown as "Southwest".
    4:
      id: south
      doc: Shown as "South".
    5:
      id: southeast
      doc: Shown as "Southeast".
    6:
      id: east
      doc: Shown as "East".
    7:
      id: northeast
      doc: Shown as "Northeast".
