// The agenda panel's rules: sidebar, toolbar, the timed grid driven by the --agenda-* properties
// (0.8 px a minute), month, year and list views, chips and dialogs. Tokens only.
export function agendaSheet(): string {
  return `
.agenda { display: grid; grid-template-columns: 15.5rem minmax(0, 1fr); gap: var(--ql-space-16, 16px); min-height: 100%; align-items: start; }
.agenda button { font: inherit; color: inherit; }
.agenda button:focus-visible, .agenda input:focus-visible, .agenda select:focus-visible, .agenda summary:focus-visible { outline: 2px solid var(--ql-focus, var(--ql-action)); outline-offset: 1px; }
.agenda-sidebar { display: flex; flex-direction: column; gap: var(--ql-space-12, 12px); font-size: var(--ql-fs-sm); }
.agenda-sidebar h2 { font-size: var(--ql-fs-sm); margin: 0 0 var(--ql-space-4, 4px); }
.agenda-mini-head { display: flex; align-items: center; justify-content: space-between; }
.agenda-mini-head button, .agenda-nav button { border: 1px solid var(--ql-surface-border); background: var(--ql-surface); border-radius: var(--ql-radius-xs, 6px); min-inline-size: 2rem; padding: 2px 8px; cursor: pointer; }
.agenda-mini-grid { display: grid; gap: 1px; }
.agenda-mini-week { display: grid; grid-template-columns: repeat(8, minmax(0, 1fr)); text-align: center; }
.agenda-mini-weekday, .agenda-mini-weeknum { color: var(--ql-text-muted); font-size: var(--ql-fs-xs); }
.agenda-mini-weeknum, .agenda-mini-day { border: 0; background: transparent; padding: 2px 0; border-radius: var(--ql-radius-xs, 6px); cursor: pointer; }
.agenda-mini-day[data-selected] { background: var(--ql-selection, var(--ql-surface)); }
.agenda-mini-day[data-busy] { font-weight: 600; text-decoration: underline; text-underline-offset: 2px; }
.agenda-mini-day[data-today], .agenda-year-day[data-today] { background: var(--ql-action); color: var(--ql-action-contrast); }
.agenda-calendars { list-style: none; margin: 0; padding: 0; display: flex; flex-direction: column; gap: 2px; }
.agenda-calendar { display: flex; align-items: center; gap: var(--ql-space-6, 6px); }
.agenda-calendar label { display: flex; align-items: center; gap: var(--ql-space-6, 6px); flex: 1; }
.agenda-swatch { inline-size: 0.75rem; block-size: 0.75rem; border-radius: 3px; background: var(--agenda-calendar-color, #a8823f); }
.agenda-readonly { font-size: var(--ql-fs-xs); color: var(--ql-text-muted); }
.agenda-calendar-edit { border: 0; background: transparent; cursor: pointer; color: var(--ql-text-muted); }
.agenda-options { display: flex; flex-direction: column; gap: var(--ql-space-8, 8px); }
.agenda-options > form, .agenda-options > fieldset, .agenda-options > label { display: block; margin-block: var(--ql-space-8, 8px); }
.agenda-options select, .agenda-options input[type="time"] { max-inline-size: 100%; }
.agenda-workdays { display: flex; flex-wrap: wrap; gap: var(--ql-space-6, 6px); border: 0; padding: 0; }
.agenda-workhours fieldset { border: 0; padding: 0; display: flex; flex-wrap: wrap; gap: var(--ql-space-6, 6px); align-items: center; }
.agenda-main { display: flex; flex-direction: column; gap: var(--ql-space-8, 8px); min-inline-size: 0; }
.agenda-toolbar { display: flex; flex-wrap: wrap; align-items: center; gap: var(--ql-space-8, 8px); }
.agenda-toolbar > button, .agenda-views > button, .agenda-menu > summary { border: 1px solid var(--ql-surface-border); background: var(--ql-surface); border-radius: var(--ql-radius-xs, 6px); padding: 4px 10px; cursor: pointer; }
.agenda-new { background: var(--ql-action) !important; color: var(--ql-action-contrast) !important; border-color: transparent !important; }
.agenda-nav { display: flex; gap: 2px; }
.agenda-title { font-size: var(--ql-fs-lg); margin: 0; flex: 1 1 12rem; min-inline-size: 0; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
.agenda-views { display: flex; gap: 2px; align-items: center; }
.agenda-views > button[aria-pressed="true"] { background: var(--ql-selection, var(--ql-surface)); font-weight: 600; }
.agenda-menu { position: relative; }
.agenda-menu > summary { list-style: none; }
.agenda-menu-list { position: absolute; z-index: 5; inset-inline-end: 0; margin-top: 4px; padding: var(--ql-space-8, 8px); display: flex; flex-direction: column; gap: var(--ql-space-6, 6px); min-inline-size: 12rem; background: var(--ql-surface); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs, 6px); box-shadow: 0 4px 16px rgb(0 0 0 / 0.15); }
.agenda-menu-list button { text-align: start; border: 0; background: transparent; padding: 4px 6px; cursor: pointer; }
.agenda-menu-list button[aria-pressed="true"] { font-weight: 600; }
.agenda-search-form { flex: 0 1 12rem; min-inline-size: 7rem; }
.agenda-search-form input { inline-size: 100%; box-sizing: border-box; }
.agenda-notice { margin: 0; padding: var(--ql-space-6, 6px) var(--ql-space-12, 12px); border-radius: var(--ql-radius-xs, 6px); background: var(--ql-surface); border: 1px solid var(--ql-surface-border); }
.agenda-notice[role="alert"] { border-color: var(--ql-danger, #b3261e); }
.agenda-grid { display: grid; grid-template-columns: 3.5rem repeat(var(--agenda-columns, 7), minmax(0, 1fr)); gap: 0 1px; }
.agenda-grid[data-view="day"] { --agenda-columns: 1; }
.agenda-hours { position: relative; grid-row: 1; margin-block-start: calc(4.25rem + var(--agenda-allday-rows, 0) * 1.6rem); block-size: calc(var(--agenda-span) * 0.8px); font-size: var(--ql-fs-xs); color: var(--ql-text-muted); }
.agenda-hour { position: absolute; inset-block-start: calc(var(--agenda-top) * 0.8px - 0.5em); inset-inline-end: 4px; }
.agenda-column { display: grid; grid-template-columns: minmax(0, 1fr); grid-template-rows: 2rem calc(0.5rem + var(--agenda-allday-rows, 0) * 1.6rem) 1.75rem auto; min-inline-size: 0; }
.agenda-day-heading { display: flex; align-items: center; gap: 4px; border-block-end: 1px solid var(--ql-surface-border); }
.agenda-day-title { border: 0; background: transparent; cursor: pointer; font-weight: 600; padding: 2px 4px; border-radius: var(--ql-radius-xs, 6px); text-align: start; }
.agenda-day-heading[data-today] .agenda-day-title { color: var(--ql-action); }
.agenda-new-on { border: 0; background: transparent; cursor: pointer; color: var(--ql-text-muted); margin-inline-start: auto; }
.agenda-allday { display: flex; flex-direction: column; gap: 2px; padding-block: 2px; }
.agenda-day-empty { margin: 0; font-size: var(--ql-fs-xs); color: var(--ql-text-muted); padding-inline: 4px; }
.agenda-column .agenda-timed { grid-row: 4; }
.agenda-timed { position: relative; block-size: calc(var(--agenda-span) * 0.8px); background: repeating-linear-gradient(to bottom, var(--ql-surface-border) 0, var(--ql-surface-border) 1px, transparent 1px, transparent 48px); border-inline-start: 1px solid var(--ql-surface-border); }
.agenda-slot { position: absolute; inset-inline: 0; inset-block-start: calc(var(--agenda-top) * 0.8px); block-size: 48px; border: 0; background: transparent; opacity: 0; cursor: cell; }
.agenda-slot:focus-visible { opacity: 1; background: var(--ql-selection, rgb(0 0 0 / 0.06)); }
.agenda-timed > .agenda-entry { position: absolute; box-sizing: border-box; inset-block-start: calc(var(--agenda-top) * 0.8px); block-size: calc(var(--agenda-height) * 0.8px); inset-inline-start: calc(var(--agenda-indent) * 0.5rem + (100% - var(--agenda-indent) * 0.5rem) * var(--agenda-lane) / var(--agenda-lanes)); inline-size: calc((100% - var(--agenda-indent) * 0.5rem) / var(--agenda-lanes) - 2px); padding: 0.12rem; }
.agenda-entry { display: flex; min-inline-size: 0; }
.agenda-chip { flex: 1; min-inline-size: 0; display: flex; flex-wrap: wrap; gap: 0 0.35em; align-content: flex-start; text-align: start; overflow: hidden; border: 0; border-inline-start: 3px solid var(--agenda-event-color, #a8823f); border-radius: 4px; padding: 1px 4px; background: color-mix(in srgb, var(--agenda-event-color, #a8823f) 18%, var(--ql-bg)); font-size: var(--ql-fs-xs); line-height: 1.25; cursor: pointer; }
.agenda-timed .agenda-chip { max-block-size: 100%; -webkit-line-clamp: var(--agenda-lines, 1); }
.agenda-chip[draggable="true"] { cursor: grab; }
.agenda-entry[data-one-line] .agenda-chip { flex-wrap: nowrap; white-space: nowrap; }
.agenda-chip > span { min-inline-size: 0; max-inline-size: 100%; overflow-wrap: anywhere; }
.agenda-entry[data-one-line] .agenda-chip > span, .agenda-month-entries .agenda-chip > span { flex: 0 1 auto; min-inline-size: 0; overflow: hidden; text-overflow: ellipsis; }
.agenda-entry[data-one-line] .agenda-chip > .agenda-chip-time, .agenda-month-entries .agenda-chip > .agenda-chip-time { flex-shrink: 0; }
/* On one line the title gives way last: place, zones and tags shrink before it. */
:is(.agenda-entry[data-one-line], .agenda-month-entries) .agenda-chip > :is(.agenda-chip-meta, .agenda-chip-zone, .agenda-chip-tag) { flex-shrink: 100; }
.agenda-chip-time { font-variant-numeric: tabular-nums; color: var(--ql-text-muted); }
.agenda-chip-title { font-weight: 600; }
.agenda-chip-meta, .agenda-chip-zone, .agenda-chip-tag { color: var(--ql-text-muted); }
.agenda-chip-link { border: 0; background: transparent; cursor: pointer; padding: 0 4px; }
.agenda-birthday { font-size: var(--ql-fs-xs); padding: 1px 4px; border-radius: 4px; background: var(--ql-surface); border-inline-start: 3px dotted var(--ql-text-muted); overflow: hidden; white-space: nowrap; text-overflow: ellipsis; display: block; }
.agenda-timed > .agenda-entry:hover, .agenda-timed > .agenda-entry:focus-within { z-index: 3; }
.agenda-now-line { position: absolute; inset-inline: 0; inset-block-start: calc(var(--agenda-top) * 0.8px); block-size: 2px; background: var(--ql-danger, #d93025); pointer-events: none; z-index: 2; }
[data-drop-target] { outline: 2px dashed var(--ql-action); outline-offset: -2px; }
.agenda-month { display: grid; gap: 1px; }
.agenda-month-head, .agenda-month-week { display: grid; grid-template-columns: repeat(7, minmax(0, 1fr)); gap: 1px; }
.agenda-weekday { font-size: var(--ql-fs-xs); color: var(--ql-text-muted); padding: 2px 4px; }
.agenda-month-day { position: relative; min-block-size: 6.5rem; border: 1px solid var(--ql-surface-border); padding: 2px; display: flex; flex-direction: column; gap: 2px; min-inline-size: 0; }
.agenda-month-day[data-outside] { opacity: 0.55; }
.agenda-month-day .agenda-day-heading { border: 0; }
.agenda-month-entries { display: flex; flex-direction: column; gap: 2px; }
.agenda-month-entries .agenda-chip { flex-wrap: nowrap; white-space: nowrap; }
.agenda-week-number { position: absolute; inset-block-end: 2px; inset-inline-end: 4px; border: 0; background: transparent; color: var(--ql-text-muted); font-size: var(--ql-fs-xs); cursor: pointer; }
.agenda-month-more { border: 0; background: transparent; text-align: start; color: var(--ql-action); cursor: pointer; font-size: var(--ql-fs-xs); }
.agenda-year { display: grid; grid-template-columns: repeat(auto-fill, minmax(13rem, 1fr)); gap: var(--ql-space-16, 16px); }
.agenda-year-month h3 { margin: 0 0 4px; font-size: var(--ql-fs-sm); }
.agenda-year-month h3 button { border: 0; background: transparent; cursor: pointer; font-weight: 600; text-transform: capitalize; }
.agenda-year-grid { display: grid; grid-template-columns: repeat(7, minmax(0, 1fr)); text-align: center; font-size: var(--ql-fs-xs); }
.agenda-year-day { border: 0; background: transparent; border-radius: 50%; aspect-ratio: 1; cursor: pointer; padding: 0; }
.agenda-year-day[data-busy] { font-weight: 700; background: var(--ql-selection, var(--ql-surface)); }
.agenda-list { display: flex; flex-direction: column; gap: var(--ql-space-12, 12px); }
.agenda-list-day .agenda-day-heading { border-block-end: 1px solid var(--ql-surface-border); }
.agenda-list-entries { display: flex; flex-direction: column; gap: 4px; padding-block: 4px; }
.agenda-empty { color: var(--ql-text-muted); }
.agenda-search-list { list-style: none; margin: 0; padding: 0; display: flex; flex-direction: column; gap: 4px; }
.agenda-search-result { border: 1px solid var(--ql-surface-border); background: var(--ql-surface); border-radius: var(--ql-radius-xs, 6px); padding: 6px 10px; text-align: start; inline-size: 100%; cursor: pointer; }
.agenda-dialog { position: fixed; inset: 0; z-index: 20; display: grid; place-items: center; background: rgb(0 0 0 / 0.35); }
.agenda-dialog > form { background: var(--ql-bg); color: var(--ql-text); padding: var(--ql-space-16, 16px); border-radius: var(--ql-radius-sm, 8px); display: flex; flex-direction: column; gap: var(--ql-space-8, 8px); min-inline-size: 22rem; max-inline-size: min(44rem, 92vw); max-block-size: 90vh; overflow: auto; box-shadow: 0 12px 40px rgb(0 0 0 / 0.3); }
.agenda-dialog label { display: flex; flex-direction: column; gap: 2px; }
.agenda-dialog-buttons { display: flex; gap: var(--ql-space-8, 8px); justify-content: flex-end; }
/* The sticky button bar reaches into the form's padding; that must not widen what scrolls. */
.agenda-dialog > .agenda-editor { inline-size: min(40rem, 92vw); overflow-x: hidden; }
.agenda-editor .agenda-dialog-buttons { position: sticky; inset-block-end: calc(-1 * var(--ql-space-16, 16px)); margin-inline: calc(-1 * var(--ql-space-16, 16px)); padding: var(--ql-space-8, 8px) var(--ql-space-16, 16px); background: var(--ql-bg); border-block-start: 1px solid var(--ql-surface-border); }
.agenda-when { display: grid; grid-template-columns: repeat(auto-fit, minmax(9rem, 1fr)); gap: var(--ql-space-8, 8px); }
.agenda-check { flex-direction: row !important; align-items: center; }
.agenda-url { display: flex; align-items: flex-end; gap: var(--ql-space-8, 8px); }
.agenda-url label { flex: 1; }
.agenda-hint { margin: 0; font-size: var(--ql-fs-xs); color: var(--ql-text-muted); }
.agenda-scope { display: flex; gap: 4px; border: 0; padding: 0; }
.agenda-scope button[aria-pressed="true"] { font-weight: 600; background: var(--ql-selection, var(--ql-surface)); }
.agenda-attendees ul, .agenda-slots { list-style: none; margin: 0; padding: 0; display: flex; flex-direction: column; gap: 4px; }
.agenda-attendees h3 { font-size: var(--ql-fs-sm); margin: 0 0 4px; }
.agenda-avatar { display: inline-grid; place-items: center; inline-size: 1.6rem; block-size: 1.6rem; border-radius: 50%; background: var(--ql-surface); font-size: var(--ql-fs-xs); }
.agenda-attendee-status { color: var(--ql-text-muted); }
.agenda-slots button[data-free="true"] { font-weight: 600; }
.agenda-confirm { border: 1px solid var(--ql-danger, #b3261e); border-radius: var(--ql-radius-xs, 6px); padding: var(--ql-space-8, 8px); display: flex; flex-wrap: wrap; gap: var(--ql-space-8, 8px); align-items: center; }
.agenda-confirm p { margin: 0; flex-basis: 100%; }
.agenda-editor [aria-invalid="true"] { outline: 2px solid var(--ql-danger, #b3261e); }
.agenda-source { display: flex; flex-direction: column; gap: var(--ql-space-6, 6px); border-block-start: 1px solid var(--ql-surface-border); padding-block-start: var(--ql-space-8, 8px); }
.agenda-source h3 { font-size: var(--ql-fs-sm); margin: 0; }
.agenda-source h4 { font-size: var(--ql-fs-xs); margin: 0 0 4px; }
.agenda-source p { margin: 0; }
.agenda-source ul { list-style: none; margin: 0; padding: 0; display: flex; flex-direction: column; gap: var(--ql-space-6, 6px); }
.agenda-source-card { display: flex; flex-direction: column; gap: 2px; padding: var(--ql-space-6, 6px); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs, 6px); background: var(--ql-surface); min-inline-size: 0; }
.agenda-source-card > span { overflow-wrap: anywhere; font-size: var(--ql-fs-xs); color: var(--ql-text-muted); }
.agenda-source-card button, .agenda-source > button { align-self: flex-start; }
.agenda-source-buttons { display: flex; gap: 4px; flex-wrap: wrap; }
.agenda-source-form { display: flex; flex-direction: column; gap: var(--ql-space-6, 6px); }
.agenda-source-form label, .agenda-options form label { display: flex; flex-direction: column; gap: 2px; }
.agenda-source-form input, .agenda-options select { inline-size: 100%; box-sizing: border-box; }
.agenda-workday { display: inline-flex; align-items: center; gap: 2px; }
.ql-print-frame { position: fixed; inset-inline-start: -10000px; inline-size: 210mm; block-size: 297mm; border: 0; visibility: hidden; }
`;
}
