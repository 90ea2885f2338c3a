// Writes a page file without the comments and the layout of its scripts: a .js file
// whole, an .html file's inline <script> elements (the rest of the page as it is).
// The names, strings and statements stay, so that the page behaves as its source does.
// Usage: node strip_script.js IN OUT   (with emscripten's acorn and terser on NODE_PATH)
'use strict';
const fs = require('fs');
const acorn = require('acorn');
const terser = require(process.env.ZEMK_TERSER);

function strip(source) {
  const ast = acorn.parse(source, { ecmaVersion: 'latest', sourceType: 'script' });
  return terser.AST_Node.from_mozilla_ast(ast).print_to_string({ beautify: false });
}

const [input, output] = process.argv.slice(2);
const text = fs.readFileSync(input, 'utf8');
const stripped = input.endsWith('.html')
  ? text.replace(/<script>([\s\S]*?)<\/script>/g, (whole, body) => '<script>' + strip(body) + '</script>')
  : strip(text) + '\n';
fs.writeFileSync(output, stripped);
