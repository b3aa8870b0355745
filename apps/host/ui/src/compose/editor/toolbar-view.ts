// The formatting toolbar of a rich-text editor (compose body or signature field), its hidden
// panels (link, table, table tools, image file), and the find-and-replace, symbols and emoji
// panels of the compose form. Pure views; once drawn, the editor's behaviours own their state
// (data-morph-keep: a redraw of the form leaves them as they stand).
import { attrs, html, joinHtml, type SafeHtml } from '../../html';
import type { Texts } from '../../frame/texts-type';

export type ToolbarVariant = 'plain' | 'rich' | 'signature';

export const FONTS: readonly (readonly [string, string])[] = [
  ['sans-serif', 'compose.format.fontFamilySans'],
  ['serif', 'compose.format.fontFamilySerif'],
  ['monospace', 'compose.format.fontFamilyMono'],
  ['arial, sans-serif', 'Arial'],
  ['verdana, sans-serif', 'Verdana'],
  ['tahoma, sans-serif', 'Tahoma'],
  ['trebuchet ms, sans-serif', 'Trebuchet MS'],
  ['georgia, serif', 'Georgia'],
  ['times new roman, serif', 'Times New Roman'],
  ['garamond, serif', 'Garamond'],
  ['courier new, monospace', 'Courier New'],
];
export const SIZES: readonly (readonly [string, string])[] = [
  ['2', 'compose.format.fontSizeSmall'],
  ['3', 'compose.format.fontSizeNormal'],
  ['4', 'compose.format.fontSizeLarge'],
  ['6', 'compose.format.fontSizeHuge'],
];
export const BLOCKS: readonly (readonly [string, string])[] = [
  ['div', 'compose.format.blockParagraph'],
  ['h1', 'compose.format.blockHeading1'],
  ['h2', 'compose.format.blockHeading2'],
  ['h3', 'compose.format.blockHeading3'],
  ['pre', 'compose.format.blockPre'],
];

export const SYMBOL_ROWS = [
  '« » „ “ ” ‚ ‘ ’ ‹ › – — … • · § ¶ † ‡ № © ® ™ @',
  '° µ ± × ÷ ≈ ≠ ≤ ≥ ∞ ‰ ½ ¼ ¾ ¹ ² ³ √ ∑ Δ α β γ π',
  '→ ← ↑ ↓ ⇒ ⇔ ✓ ✗ ♀ ♂ € £ ¥ ¢ ₴ ¤',
];
export const EMOJI_ROWS = [
  '😀 😃 😄 😁 😆 😅 😂 🙂 😉 😊 😇 😍 🥰 😘 😋 😎',
  '🤔 🤗 🤩 😏 😐 😶 🙄 😬 😴 😷 🤒 🤕 😢 😭 😡 😱',
  '👍 👎 👌 👏 🙌 🙏 🤝 💪 👋 ✌️ 🤞 👉 👀 🧠 🩺 💊',
  '❤️ 🧡 💛 💚 💙 💜 🤍 💯 ✅ ❌ ⚠️ ❓ ❗ ⭐ 🔥 🎉',
  '📎 📅 📌 📝 📞 📧 💼 🏥 🚑 🏠 🚗 ✈️ ☕ 🍀 🌞 🌧️',
];

/** "U+" and the first code point in capital hexadecimal, at least four digits. */
export function codePointLabel(glyph: string): string {
  return `U+${(glyph.codePointAt(0) ?? 0).toString(16).toUpperCase().padStart(4, '0')}`;
}

/** The id suffix of an editor: empty for the compose body, "-owner-field" (cleaned) for a signature. */
export function editorSuffix(owner?: string, field?: string): string {
  if (owner === undefined) return '';
  return `-${owner}-${field ?? ''}`.replace(/[^A-Za-z0-9_-]/g, '_');
}

// Command buttons: command, label key, carries aria-pressed.
type Command = readonly [string, string, boolean];
const FIRST_ROW: readonly Command[] = [
  ['bold', 'bold', true],
  ['italic', 'italic', true],
  ['underline', 'underline', true],
  ['insertUnorderedList', 'bulletList', true],
  ['insertOrderedList', 'numberedList', true],
];
const MORE_A: readonly Command[] = [
  ['strikeThrough', 'strikethrough', true],
  ['superscript', 'superscript', true],
  ['subscript', 'subscript', true],
];
const MORE_B: readonly Command[] = [
  ['blockquote', 'quote', false],
  ['justifyLeft', 'alignLeft', true],
  ['justifyCenter', 'alignCenter', true],
  ['justifyRight', 'alignRight', true],
  ['outdent', 'outdent', false],
  ['indent', 'indent', false],
];
const TABLE_TOOLS = ['tableRowAbove', 'tableRowBelow', 'tableColumnLeft', 'tableColumnRight', 'tableDeleteRow', 'tableDeleteColumn', 'tableDelete'];

function commandButton(texts: Texts, [command, label, pressed]: Command, extra: SafeHtml | string = ''): SafeHtml {
  const text = texts.t(`compose.format.${label}`);
  return html`<button type="button" class="ql-format-button" data-editor-command="${command}" aria-label="${text}" title="${text}"${pressed ? html` aria-pressed="false"` : ''}${extra}>${text}</button>`;
}

const toolButton = (texts: Texts, attribute: string, value: string, labelKey: string): SafeHtml => {
  const text = texts.t(labelKey);
  return html`<button type="button" class="ql-format-button"${attrs({ [attribute]: value })} aria-label="${text}" title="${text}">${text}</button>`;
};

function select(texts: Texts, role: string, labelKey: string, options: readonly (readonly [string, string])[], selected: string, fontStyled = false): SafeHtml {
  const label = texts.t(labelKey);
  const opts = options.map(([value, key]) => {
    const text = key.startsWith('compose.') ? texts.t(key) : key;
    // Each font is shown in its own face; the style sheet reads the family from data-font.
    return html`<option value="${value}"${fontStyled ? html` data-font="${value}"` : ''}${value === selected ? html` selected` : ''}>${text}</option>`;
  });
  return html`<select data-role="${role}" aria-label="${label}" title="${label}">${joinHtml(opts)}</select>`;
}

function colour(texts: Texts, command: 'foreColor' | 'hiliteColor', labelKey: string, value: string): SafeHtml {
  const label = texts.t(labelKey);
  return html`<input type="color" data-role="editor-color" data-editor-color-command="${command}" value="${value}" aria-label="${label}" title="${label}">`;
}

/** The toolbar with its hidden link, table and table-tools panels. */
export function toolbarView(texts: Texts, variant: ToolbarVariant, suffix = ''): SafeHtml {
  const find = toolButton(texts, 'data-compose-find', 'open', 'compose.format.findReplace');
  const symbols = html`<button type="button" class="ql-format-button" data-compose-symbols="open" data-panel-kind="symbols" aria-expanded="false" aria-label="${texts.t('compose.format.symbol')}" title="${texts.t('compose.format.symbol')}">§</button>`;
  const emoji = html`<button type="button" class="ql-format-button" data-compose-symbols="open" data-panel-kind="emojis" aria-expanded="false" aria-label="${texts.t('compose.format.emoji')}" title="${texts.t('compose.format.emoji')}">🙂</button>`;
  if (variant === 'plain') {
    return html`<div class="ql-format-toolbar" data-role="format-toolbar" data-morph-keep data-variant="plain">${emoji}${symbols}${find}</div>`;
  }
  const full = variant === 'rich';
  const label = texts.t('compose.format.toolbar');
  const linkId = `ql-editor-link${suffix}`;
  const tableId = `ql-editor-table${suffix}`;
  const commands = joinHtml([
    ...FIRST_ROW.map((c) => commandButton(texts, c)),
    commandButton(texts, ['createLink', 'link', false], html` aria-expanded="false" aria-controls="${linkId}"`),
    commandButton(texts, ['insertImage', 'image', false]),
    full ? emoji : html``,
  ]);
  const more = joinHtml([
    select(texts, 'editor-block-style', 'compose.format.blockStyle', BLOCKS, 'div'),
    select(texts, 'editor-font-family', 'compose.format.fontFamily', FONTS, 'sans-serif', true),
    select(texts, 'editor-font-size', 'compose.format.fontSize', SIZES, '3'),
    ...MORE_A.map((c) => commandButton(texts, c)),
    colour(texts, 'foreColor', 'compose.format.textColor', '#c0392b'),
    colour(texts, 'hiliteColor', 'compose.format.highlight', '#fff176'),
    ...MORE_B.map((c) => commandButton(texts, c)),
    commandButton(texts, ['insertTable', 'table', false], html` aria-expanded="false" aria-controls="${tableId}"`),
    commandButton(texts, ['insertHorizontalRule', 'horizontalRule', false]),
    commandButton(texts, ['removeFormat', 'removeFormat', false]),
    full ? joinHtml([symbols, find]) : html``,
  ]);
  const tools = TABLE_TOOLS.map((c) => commandButton(texts, [c, c, false]));
  return html`<div class="ql-format-toolbar" data-role="format-toolbar" data-morph-keep data-variant="${variant}" role="toolbar" aria-label="${label}"><div class="ql-format-commands" data-role="format-commands">${commands}</div><details class="ql-format-more" data-role="format-more"><summary aria-label="${label}" title="${label}">⋯</summary><div class="ql-format-more-commands" data-role="format-more-commands">${more}</div></details><div class="ql-format-table-tools" data-role="editor-table-tools" role="group" aria-label="${texts.t('compose.format.tableTools')}" hidden>${joinHtml(tools)}</div><div class="ql-format-panel" data-role="editor-link" id="${linkId}" hidden><label>${texts.t('compose.format.linkUrl')} <input type="url" data-role="editor-link-url" placeholder="https://"></label> <button type="button" data-editor-command="applyLink">${texts.t('compose.format.linkApply')}</button></div><div class="ql-format-panel" data-role="editor-table" id="${tableId}" hidden><label>${texts.t('compose.format.tableRows')} <input type="number" data-role="editor-table-rows" min="1" max="20" value="3"></label> <label>${texts.t('compose.format.tableColumns')} <input type="number" data-role="editor-table-columns" min="1" max="20" value="3"></label> <button type="button" data-editor-command="applyTable">${texts.t('compose.format.tableApply')}</button></div><input type="file" data-role="editor-image-file" accept="image/png,image/jpeg,image/gif,image/webp" multiple hidden></div>`;
}

function glyphRows(rows: readonly string[]): SafeHtml {
  return joinHtml(rows.map((row) => html`<div class="ql-glyph-row">${joinHtml(row.split(' ').map((g) => html`<button type="button" data-compose-symbol="${g}" title="${codePointLabel(g)}">${g}</button>`))}</div>`));
}

/** The find-and-replace, symbols and emoji panels of the compose form, hidden at first. */
export function composePanelsView(texts: Texts): SafeHtml {
  const t = texts.t;
  return html`<div class="ql-compose-find" data-role="compose-find" data-morph-keep id="ql-compose-find" role="search" aria-label="${t('compose.format.findReplace')}" hidden><div class="ql-find-row"><input type="search" data-role="compose-find-query" placeholder="${t('compose.find.query')}" aria-label="${t('compose.find.query')}"> <output data-role="compose-find-status" aria-live="polite"></output> <button type="button" data-compose-find="previous">${t('readingPane.find.previous')}</button> <button type="button" data-compose-find="next">${t('readingPane.find.next')}</button> <button type="button" data-compose-find="close">${t('readingPane.find.close')}</button></div><div class="ql-find-row"><input type="text" data-role="compose-find-replacement" placeholder="${t('compose.find.replacement')}" aria-label="${t('compose.find.replacement')}"> <button type="button" data-compose-find="replace">${t('compose.find.replace')}</button> <button type="button" data-compose-find="replaceAll">${t('compose.find.replaceAll')}</button> <label><input type="checkbox" data-role="compose-find-case"> ${t('compose.find.matchCase')}</label> <label><input type="checkbox" data-role="compose-find-word"> ${t('compose.find.wholeWord')}</label></div></div><div class="ql-glyph-panel" data-role="compose-symbols" data-morph-keep role="group" aria-label="${t('compose.format.symbol')}" hidden>${glyphRows(SYMBOL_ROWS)}</div><div class="ql-glyph-panel" data-role="compose-emojis" data-morph-keep role="group" aria-label="${t('compose.format.emoji')}" hidden>${glyphRows(EMOJI_ROWS)}</div>`;
}
