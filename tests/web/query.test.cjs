'use strict';
// The page's query as the game's options: a bare ?services is the page's own origin,
// whose door serves the game services beside the site; ?link=CODE is --link.
const test = require('node:test');
const assert = require('node:assert');
const { queryOptions } = require('../../web/page.js');

test('the page turns its query into the game options', () => {
  const cases = [
    ['?services', ['--services', 'https://game.example']],
    ['?services=https://other.example:8443', ['--services', 'https://other.example:8443']],
    ['?services&link=ABCDE23456', ['--services', 'https://game.example', '--link', 'ABCDE23456']],
  ];
  for (const [search, args] of cases)
    assert.deepStrictEqual(queryOptions(search, null, 'https://game.example').args, args, search);
});
