// ESLint's rules for the page's JavaScript and the scripts around it (scripts/format-check runs
// it). The page's files are ES modules in the browser; bundle.cjs and the test driver run in
// Node.js.
import js from '@eslint/js';
import globals from 'globals';

const style = {
    'eqeqeq': 'error',
    'no-var': 'error',
    'prefer-const': 'error',
    'no-shadow': 'error',
    'no-unused-vars': ['error', {args: 'after-used', caughtErrors: 'none'}],
    'curly': 'error',
    'quotes': ['error', 'single', {avoidEscape: true}],
    'semi': 'error',
    'max-len': ['error', {code: 100}],
    'indent': ['error', 4, {SwitchCase: 1}],
};

export default [
    js.configs.recommended,
    {
        files: ['src/web/page/**/*.js'],
        languageOptions: {
            sourceType: 'module',
            globals: {...globals.browser, createSelvarnModule: 'readonly'},
        },
        rules: style,
    },
    {
        files: ['src/web/sw.js'],
        languageOptions: {sourceType: 'script', globals: globals.serviceworker},
        rules: style,
    },
    {
        files: ['**/*.cjs'],
        languageOptions: {sourceType: 'commonjs', globals: globals.node},
        rules: style,
    },
    {
        files: ['tests/web/**/*.mjs'],
        languageOptions: {sourceType: 'module', globals: globals.node},
        rules: style,
    },
];
