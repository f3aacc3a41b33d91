// Lint of the web host's JavaScript and the browser tests: the recommended rules (unused names,
// undefined globals, unreachable code), none about layout, which Prettier owns.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['node_modules/', 'build/'] },
  js.configs.recommended,
  // `const { dropped, ...rest } = x` is how a field is left out of a copy.
  { rules: { 'no-unused-vars': ['error', { ignoreRestSiblings: true }] } },
  {
    files: ['src/hosts/web/static/**/*.js'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'module', globals: { ...globals.browser } },
  },
  {
    files: ['src/hosts/web/static/js/music-worker.js'],
    languageOptions: { globals: { ...globals.worker } },
  },
  {
    files: ['src/hosts/web/static/sw.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.serviceworker } },
  },
  {
    files: ['src/hosts/web/tools/**/*.mjs'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'module', globals: { ...globals.node } },
  },
  // The browser tests run in Node and hand functions to the page, which run there.
  {
    files: ['tests/web/**/*.mjs', 'eslint.config.js'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'module', globals: { ...globals.node, ...globals.browser } },
  },
];
