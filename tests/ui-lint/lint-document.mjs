// Controllers and models never touch the document: this check fails when a controller, model or
// store file, or any file of the core layer, names the document, the window or a DOM API. It also
// fails when any front-end source writes a `style` attribute in markup (computed styles go through
// `data-inline-style`), and when a file other than the HTML layer and the sanitiser brands markup
// as safe (imports html/brand).
// Usage: node lint-document.mjs [source root] [--expect N]   (default root: apps/host/ui/src).
// Exit 1 on findings, or, with --expect, unless exactly N findings were made.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';

const args = process.argv.slice(2);
const expectAt = args.indexOf('--expect');
const expected = expectAt >= 0 ? Number(args.splice(expectAt, 2)[1]) : 0;
const root = args[0] ?? fileURLToPath(new URL('../../apps/host/ui/src', import.meta.url));

const GLOBALS = new Set(['document', 'window', 'self', 'frames', 'parent', 'top', 'navigator', 'location', 'localStorage', 'requestAnimationFrame']);
const DOM_MEMBERS = new Set([
  'querySelector', 'querySelectorAll', 'getElementById', 'getElementsByClassName', 'getElementsByTagName', 'createElement',
  'createTextNode', 'innerHTML', 'outerHTML', 'insertAdjacentHTML', 'appendChild', 'insertBefore', 'removeChild', 'replaceChild',
  'replaceWith', 'classList', 'setAttribute', 'removeAttribute', 'addEventListener', 'removeEventListener', 'dispatchEvent',
  'childNodes', 'parentNode', 'parentElement', 'firstChild', 'lastChild', 'nextSibling', 'previousSibling', 'ownerDocument',
  'documentElement', 'activeElement', 'getBoundingClientRect', 'getComputedStyle', 'style', 'dataset', 'focus', 'blur',
]);
const DOM_TYPES = /^(HTML\w*Element|SVG\w*Element|Element|Node|NodeList|Document|DocumentFragment|Window|ShadowRoot|HTMLCollection|MutationObserver|ResizeObserver|IntersectionObserver|Range|Selection|DOMParser|CSSStyleDeclaration)$/;

/** Controller, model and store files, and the whole core layer; tests excepted. */
export function isChecked(path) {
  const rel = relative(root, path).split(sep).join('/');
  if (!rel.endsWith('.ts') || rel.endsWith('.test.ts') || rel.endsWith('.d.ts')) return false;
  return rel.startsWith('core/') || /(^|[-./])(controller|model|store)s?\.ts$/i.test(rel.split('/').pop());
}

function* files(dir, wanted = isChecked) {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) yield* files(path, wanted);
    else if (wanted(path)) yield path;
  }
}

const isSource = (path) => path.endsWith('.ts') && !path.endsWith('.test.ts') && !path.endsWith('.d.ts');

/** Markup in string or template literals that writes a style attribute. */
export function lintMarkup(fileName, text) {
  const source = ts.createSourceFile(fileName, text, ts.ScriptTarget.Latest, true);
  const found = [];
  const visit = (node) => {
    const parts = ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node) ? [node.text]
      : ts.isTemplateExpression(node) ? [node.head.text, ...node.templateSpans.map((span) => span.literal.text)] : [];
    if (parts.some((part) => /<[a-zA-Z][^<>]*\sstyle\s*=/.test(part) || /^[^<>]*\sstyle\s*=\s*["']/.test(part))) {
      const { line } = source.getLineAndCharacterOfPosition(node.getStart());
      found.push(`${line + 1}: attribut « style » écrit dans le balisage`);
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
  return found;
}

/** Findings of one source text, as "line: text" strings. */
export function lintSource(fileName, text) {
  const source = ts.createSourceFile(fileName, text, ts.ScriptTarget.Latest, true);
  const found = [];
  const report = (node, what) => {
    const { line } = source.getLineAndCharacterOfPosition(node.getStart());
    found.push(`${line + 1}: ${what}`);
  };
  const visit = (node) => {
    if (ts.isIdentifier(node)) {
      const parent = node.parent;
      const isMemberName = (ts.isPropertyAccessExpression(parent) && parent.name === node) || (ts.isPropertyAssignment(parent) && parent.name === node)
        || ts.isPropertySignature(parent) || ts.isMethodSignature(parent) || ts.isMethodDeclaration(parent) || ts.isPropertyDeclaration(parent)
        || (ts.isBindingElement(parent) && parent.propertyName === node);
      const isDeclaredHere = (ts.isVariableDeclaration(parent) || ts.isParameter(parent) || ts.isBindingElement(parent)) && parent.name === node;
      if (GLOBALS.has(node.text) && !isMemberName && !isDeclaredHere) report(node, `« ${node.text} »`);
      if (ts.isTypeReferenceNode(parent) && DOM_TYPES.test(node.text)) report(node, `type « ${node.text} »`);
      if (ts.isNewExpression(parent) && parent.expression === node && DOM_TYPES.test(node.text)) report(node, `« new ${node.text} »`);
    }
    if (ts.isPropertyAccessExpression(node)) {
      const name = node.name.text;
      if (DOM_MEMBERS.has(name)) report(node.name, `« .${name} »`);
      if (ts.isIdentifier(node.expression) && node.expression.text === 'globalThis' && GLOBALS.has(name)) report(node, `« globalThis.${name} »`);
    }
    if (ts.isElementAccessExpression(node) && ts.isStringLiteral(node.argumentExpression) && (DOM_MEMBERS.has(node.argumentExpression.text) || GLOBALS.has(node.argumentExpression.text))) {
      report(node, `« [${node.argumentExpression.text}] »`);
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
  return found;
}

/** Brand imports outside the HTML layer and the sanitiser. */
export function lintBrand(path, text) {
  const rel = relative(root, path).split(sep).join('/');
  if (rel.startsWith('html/') || /saniti[sz]/i.test(rel.split('/').pop())) return [];
  const source = ts.createSourceFile(path, text, ts.ScriptTarget.Latest, true);
  const found = [];
  for (const statement of source.statements) {
    if ((ts.isImportDeclaration(statement) || ts.isExportDeclaration(statement)) && statement.moduleSpecifier && ts.isStringLiteral(statement.moduleSpecifier)
      && /(^|\/)html\/brand(\.ts)?$/.test(statement.moduleSpecifier.text)) {
      const { line } = source.getLineAndCharacterOfPosition(statement.getStart());
      found.push(`${line + 1}: import de « ${statement.moduleSpecifier.text} »`);
    }
  }
  return found;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  let count = 0;
  let checked = 0;
  for (const path of files(root)) {
    checked += 1;
    for (const finding of lintSource(path, readFileSync(path, 'utf8'))) {
      console.log(`${relative(process.cwd(), path)}:${finding} : un contrôleur ou un modèle ne touche pas au document`);
      count += 1;
    }
  }
  for (const path of files(root, isSource)) {
    const text = readFileSync(path, 'utf8');
    for (const finding of lintMarkup(path, text)) {
      console.log(`${relative(process.cwd(), path)}:${finding} : les vues passent par data-inline-style`);
      count += 1;
    }
    for (const finding of lintBrand(path, text)) {
      console.log(`${relative(process.cwd(), path)}:${finding} : seul le nettoyeur marque du HTML comme sûr`);
      count += 1;
    }
  }
  console.log(`${checked} fichiers vérifiés, ${count} problème(s)`);
  process.exit(count === expected ? 0 : 1);
}
