// The Kaitai Struct description of the army file reads every file as quorvel-arm does: compiles
// formats/army.ksy to JavaScript, parses army files with the generated parser and the
// kaitai-struct runtime, and compares every field with `quorvel-arm show --json --raw`.
//   node ksy_test.js QUORVEL_ARM SOURCE_DIR
//
// How the two sides compare: the parser gives what the file stores, `show` gives what the
// editor shows. Numbers compare as they are. A coded number (special ability, move sound,
// facing) that the editor shows as a list entry must be the entry's code and carry the enum
// name spelled like the entry; one that `show` marks as stored only must be the stored number
// and have no enum name. A stored name (races, movement bonuses, terrain) shown as an entry
// must be that entry's stored name, ignoring ASCII case; marked as stored only it is the text
// as stored. A description is compared as stored: `show`'s line breaks are CR LF and its
// U+240D and U+240A the lone CR and LF. The bytes the editor never interprets compare as hex.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { createRequire } = require('module');
const { execFileSync } = require('child_process');

const [arm, source] = process.argv.slice(2);
const projectRequire = createRequire(path.join(source, 'package.json'));
function npmPackage(name) {
  try {
    return projectRequire(name);
  } catch (error) {
    console.log(`FAIL: ${name} is not installed in node_modules/ (./test runs npm ci): ${error.message}`);
    process.exit(1);
  }
}
const YAML = npmPackage('yaml');
const compiler = npmPackage('kaitai-struct-compiler');
const KaitaiStream = npmPackage('kaitai-struct/KaitaiStream');

const failures = new Set();  // a fault in the description shows once, not once per file
function fail(message) {
  failures.add(message);
}

// The WHATWG Encoding Standard's windows-1252 for 0x80..0x9F; every other byte is the code
// point of its own number. The five bytes Windows-1252 leaves undefined are their C1 controls.
const WINDOWS_1252_HIGH = [
  0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
  0x2039, 0x0152, 0x008d, 0x017d, 0x008f, 0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
  0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178,
];
const UNDEFINED_BYTES = [0x81, 0x8d, 0x8f, 0x90, 0x9d];

function hex(n, width) {
  return n.toString(16).toUpperCase().padStart(width, '0');
}

// What this JavaScript engine's TextDecoder, which the runtime decodes texts with, makes of the
// bytes 0x80..0x9F. Returns the bytes it gets wrong.
function checkPlatformDecoder() {
  const bytes = Uint8Array.from({ length: 32 }, (_, i) => 0x80 + i);
  const decoded = Array.from(new TextDecoder('windows-1252').decode(bytes), (c) => c.codePointAt(0));
  const undefinedOnes = UNDEFINED_BYTES.map((b) => `0x${hex(b, 2)} U+${hex(decoded[b - 0x80], 4)}`);
  console.log(`node ${process.version}: TextDecoder('windows-1252') gives ${undefinedOnes.join(', ')}`);
  return bytes.filter((b, i) => decoded[i] !== WINDOWS_1252_HIGH[i]);
}

// A TextDecoder that decodes windows-1252 by the Encoding Standard and leaves every other
// encoding to the engine's own.
function standardTextDecoder(Platform) {
  return class extends Platform {
    decode(input, options) {
      if (this.encoding !== 'windows-1252') return super.decode(input, options);
      const bytes = input instanceof Uint8Array ? input : new Uint8Array(input);
      return String.fromCodePoint(
        ...Array.from(bytes, (b) => (b >= 0x80 && b < 0xa0 ? WINDOWS_1252_HIGH[b - 0x80] : b)));
    }
  };
}

async function compileParser(ksyText) {
  const files = await compiler.compile('javascript', YAML.parse(ksyText), null, true);
  const exported = {};
  new Function('exports', 'require', files['QuorvelArmy.js'])(exported, projectRequire);
  return exported.QuorvelArmy;
}

// Every committed army file: the examples and the test fixtures.
function committedFiles(dir) {
  const found = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) {
      if (!/^(\.git|node_modules|build.*)$/.test(entry.name)) found.push(...committedFiles(full));
    } else if (entry.isFile() && /\.arm$/i.test(entry.name)) {
      found.push(full);
    }
  }
  return found.sort();
}

function record(fields) {
  const rec = new Uint8Array(252);
  for (const [offset, bytes] of fields) rec.set(bytes, offset);
  return rec;
}
const text = (s) => Array.from(s, (c) => c.charCodeAt(0));
const u16 = (n) => [n & 0xff, n >> 8];
const range = (from, count) => Array.from({ length: count }, (_, i) => from + i);

// Records made here for what the committed files may not hold: every code value, every byte of
// the code page, names in odd case or unknown, stray bytes after a NUL, random bytes.
function madeRecords() {
  const made = {};
  for (let v = 0; v < 256; ++v) made[`code-${v}`] = record([[230, u16(v)], [246, [v, v]]]);
  for (const v of [0x11a, 0x1000, 0xffff]) made[`code-${v}`] = record([[230, u16(v)]]);
  made['codepage-high'] = record([[0, range(0x80, 16)], [16, range(0x80, 128)], [144, range(0x90, 9)]]);
  made['codepage-low'] = record([[0, range(1, 16)], [16, range(1, 127)], [144, range(0x20, 9)]]);
  made['line-breaks'] = record([[16, text('a\r\nb\rc\nd\r\r\ne\n\rf\r')]]);
  made['names'] = record([
    [160, text('HUMAN')], [169, text('Dwarf\0xyz')], [178, text('hobbit')], [187, text('FLY')],
    [196, text('fly\0\0\0\0\x01')], [214, text('MNTNS')], [223, [0x34, 0x12]],
  ]);
  made['names-2'] = record([[169, text('undead')], [205, text('none')], [214, text('desertdk')]]);
  made['names-3'] = record([[160, text('dragon')], [214, text('mountains')], [187, text('Ice')]]);
  let seed = 0x2545f491;
  for (let i = 0; i < 64; ++i) {
    made[`random-${i}`] = Uint8Array.from({ length: 252 }, () => {
      seed ^= seed << 13;
      seed ^= seed >>> 17;
      seed ^= seed << 5;
      return seed & 0xff;
    });
  }
  return made;
}

// The stored names whose display text is not just their lower case.
const STORED_TERRAIN_NAMES = { 'Dark Desert': 'desertdk', Mountains: 'mntns' };
const NAMED_FIELDS = new Set([
  'Race', 'SecondRace', 'MoveBonus1', 'MoveBonus2', 'MoveBonus3', 'MoveBonus4', 'CombatTerrain',
]);
const ENUM_OF = { SpecialCode: 'SpecialAbility', MoveSound: 'MoveSound', Facing: 'Facing' };

const enumName = (display) => display.toUpperCase().replace(/ /g, '_');
const sameIgnoringAsciiCase = (a, b) =>
  a.replace(/[A-Z]/g, (c) => c.toLowerCase()) === b.replace(/[A-Z]/g, (c) => c.toLowerCase());

// Why the parsed value differs from the shown one, or nothing.
function compareField(Parser, key, parsed, shown, storedOnly) {
  if (key in ENUM_OF) {
    const names = Parser[ENUM_OF[key]];
    if (storedOnly) {
      if (parsed !== Number(shown)) return `parsed ${parsed}, stored ${shown}`;
      if (names[parsed] !== undefined) return `enum names ${parsed} ${names[parsed]}, the editor has no such entry`;
      return null;
    }
    const display = key === 'SpecialCode' ? shown.slice(3) : shown;
    const code = key === 'SpecialCode' ? parseInt(shown.slice(0, 2), 16) : parsed;
    if (parsed !== code || names[parsed] !== enumName(display)) {
      return `parsed ${parsed} (${names[parsed]}), shown "${shown}"`;
    }
    return null;
  }
  if (NAMED_FIELDS.has(key) && !storedOnly) {
    const stored = STORED_TERRAIN_NAMES[shown] ?? shown.toLowerCase();
    return sameIgnoringAsciiCase(parsed, stored) ? null : `parsed "${parsed}", shown "${shown}"`;
  }
  if (key === 'Description') {
    const stored = shown.replace(/\n/g, '\r\n').replace(/\u240d/g, '\r').replace(/\u240a/g, '\n');
    return parsed === stored ? null : `parsed ${JSON.stringify(parsed)}, stored ${JSON.stringify(stored)}`;
  }
  if (parsed instanceof Uint8Array) {
    const bytes = Array.from(parsed, (b) => hex(b, 2).toLowerCase()).join('');
    return bytes === shown ? null : `parsed ${bytes}, shown ${shown}`;
  }
  return parsed === shown ? null : `parsed ${JSON.stringify(parsed)}, shown ${JSON.stringify(shown)}`;
}

// Each field's doc names its offset; the parser's positions must agree, and the record must end
// at byte 252.
function checkOffsets(ksy, parsed) {
  let end = 0;
  for (const field of ksy.seq) {
    const camel = field.id.replace(/_([a-z0-9])/g, (_, c) => c.toUpperCase());
    const documented = Number(/^Offset (\d+)\./.exec(field.doc)?.[1]);
    const at = parsed._debug[camel];
    if (at.start !== documented) fail(`${field.id} is read at ${at.start}, its doc says ${documented}`);
    if (at.start !== end) fail(`${field.id} starts at ${at.start}, after a field ending at ${end}`);
    end = at.end;
  }
  if (end !== 252) fail(`the record ends at ${end}, not 252`);
}

async function main() {
  const ksyText = fs.readFileSync(path.join(source, 'formats', 'army.ksy'), 'utf8');
  const ksy = YAML.parse(ksyText);
  const Parser = await compileParser(ksyText);

  const wrong = checkPlatformDecoder();
  if (wrong.length > 0) {
    console.log(`it decodes ${wrong.length} of the bytes 0x80..0x9F unlike the Encoding Standard ` +
                `(${Array.from(wrong, (b) => `0x${hex(b, 2)}`).join(' ')}); the texts are decoded ` +
                'by the standard\'s table instead');
    globalThis.TextDecoder = standardTextDecoder(globalThis.TextDecoder);
  }

  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'ksy-test-'));
  try {
    const files = committedFiles(source);
    for (const [name, bytes] of Object.entries(madeRecords())) {
      const file = path.join(work, `${name}.arm`);
      fs.writeFileSync(file, bytes);
      files.push(file);
    }
    const shown = JSON.parse(execFileSync(arm, ['show', '--json', '--raw', ...files],
                                          { maxBuffer: 64 << 20 }).toString('utf8'));
    if (shown.length !== files.length) fail(`show gave ${shown.length} records for ${files.length} files`);

    const fields = new Set();
    files.forEach((file, i) => {
      const parsed = new Parser(new KaitaiStream(fs.readFileSync(file)));
      parsed._read();
      checkOffsets(ksy, parsed);
      const { File, StoredOnly, ...values } = shown[i];
      const label = file.startsWith(source) ? path.relative(source, file) : path.basename(file);
      if (File !== file) fail(`record ${i} of show is ${File}, not ${file}`);
      for (const [key, value] of Object.entries(values)) {
        const property = key[0].toLowerCase() + key.slice(1);
        fields.add(property);
        if (!(property in parsed)) {
          fail(`the parser has no ${property} for ${key}`);
          continue;
        }
        const why = compareField(Parser, key, parsed[property], value, key in StoredOnly);
        if (why) fail(`${label}: ${key}: ${why}`);
      }
    });
    for (const field of ksy.seq) {
      const camel = field.id.replace(/_([a-z0-9])/g, (_, c) => c.toUpperCase());
      if (!fields.has(camel)) fail(`show has no field for ${field.id}`);
    }
    for (const failure of failures) console.log(`FAIL: ${failure}`);
    console.log(`ksy: ${files.length} files, ${fields.size} fields each, ${failures.size} differences`);
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
  process.exit(failures.size === 0 ? 0 : 1);
}

main().catch((error) => {
  console.log(`FAIL: ${error.stack || error}`);
  process.exit(1);
});
