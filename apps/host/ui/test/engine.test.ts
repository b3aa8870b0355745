// What focus, carets, layout and morphing depend on, checked in WebKitGTK itself.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { fileURLToPath } from 'node:url';
import { openBundledPage, webkitAvailable, type WebKitPage } from './webkit';

const engine = webkitAvailable() ? describe : describe.skip;

engine('in WebKitGTK', () => {
  let page: WebKitPage;
  beforeAll(async () => {
    page = await openBundledPage(fileURLToPath(new URL('./engine/page.ts', import.meta.url)));
  }, 60000);
  afterAll(async () => {
    await page?.close();
  });

  it('keeps the focus and the caret of a field through 60 redraws a second', async () => {
    const result = await page.runAsync<{ focused: boolean; caret: number[]; value: string; frames: number; kept: boolean; rewritten: number }>(`
      const { view } = window.__ql;
      const app = document.getElementById('app');
      const host = view.createViewHost(app);
      let model = { query: 'dupont', tick: 0 };
      const draw = () => { host.innerHTML = '<form><p data-role="tick">' + model.tick + '</p><input id="9search" name="q" value="' + model.query + '"></form>'; };
      draw();
      const first = app.querySelector('input');
      first.focus();
      first.setSelectionRange(3, 3);
      let rewritten = 0;
      for (let i = 1; i <= 60; i += 1) {
        // Every tenth frame the model moves the value, which the field then shows.
        model = { query: i % 10 === 0 ? 'dupont' + (i % 20 === 0 ? '' : ' ') : 'dupont', tick: i };
        const before = app.querySelector('input').value;
        host.scheduleRender(draw);
        await new Promise((r) => requestAnimationFrame(() => r()));
        if (app.querySelector('input').value !== before) rewritten += 1;
      }
      const input = app.querySelector('input');
      return { focused: document.activeElement === input, caret: [input.selectionStart, input.selectionEnd], value: input.value, frames: Number(app.querySelector('[data-role=tick]').textContent), kept: input === first, rewritten };
    `);
    expect(result).toEqual({ focused: true, caret: [3, 3], value: 'dupont', frames: 60, kept: true, rewritten: 6 });
  });

  it('keeps what the user types in a form read on submit while something else redraws it', async () => {
    await page.run(`
      const { view } = window.__ql;
      const app = document.getElementById('app');
      window.__host = view.createViewHost(app);
      window.__draw = (status) => { window.__host.innerHTML = '<form><output>' + status + '</output><input data-role="folder-name" name="name" value=""><textarea name="note"></textarea><select name="kind"><option value="a" selected>A</option><option value="b">B</option></select></form>'; };
      window.__draw('Prêt');
    `);
    await page.typeInto('[data-role="folder-name"]', 'Fact');
    await page.run(`window.__draw('Synchronisation…'); document.querySelector('select').value = 'b'; window.__draw('Synchronisé');`);
    await page.typeInto('[data-role="folder-name"]', 'ures');
    const state = await page.run<{ value: string; caret: number; focused: boolean; kind: string; status: string }>(`
      const input = document.querySelector('[data-role="folder-name"]');
      window.__draw('À jour');
      return { value: input.value, caret: input.selectionStart, focused: document.activeElement === input, kind: document.querySelector('select').value, status: document.querySelector('output').textContent };
    `);
    expect(state).toEqual({ value: 'Factures', caret: 8, focused: true, kind: 'b', status: 'À jour' });
  });

  it('keeps what the user types between redraws', async () => {
    await page.run(`
      const { view } = window.__ql;
      const app = document.getElementById('app');
      window.__host = view.createViewHost(app);
      window.__model = '';
      window.__draw = () => { window.__host.innerHTML = '<form><input data-role="contact-search" name="q" value="' + window.__model + '"></form>'; };
      window.__draw();
      app.addEventListener('input', (e) => { window.__model = e.target.value; window.__host.scheduleRender(window.__draw); });
      app.querySelector('input').focus();
    `);
    await page.typeInto('[data-role="contact-search"]', 'martin');
    const state = await page.run<{ value: string; caret: number; focused: boolean }>(`
      const input = document.querySelector('[data-role="contact-search"]');
      return { value: input.value, caret: input.selectionStart, focused: document.activeElement === input };
    `);
    expect(state).toEqual({ value: 'martin', caret: 6, focused: true });
  });

  it('shows a hostile subject as text and creates no element', async () => {
    const result = await page.runAsync<{ imgs: number; scripts: number; text: string; pwned: boolean }>(`
      const { view, html } = window.__ql;
      const app = document.getElementById('app');
      const host = view.createViewHost(app);
      const subject = '<img src="x" onerror="window.__pwned = true"><script>window.__pwned = true</script>" onmouseover="x';
      host.render(html.html\`<ul><li data-component="message-row" data-message-id="\${subject}" title="\${subject}">\${subject}</li></ul>\`);
      await new Promise((r) => setTimeout(r, 200));
      return { imgs: app.querySelectorAll('img').length, scripts: app.querySelectorAll('script').length, text: app.querySelector('li').textContent, pwned: window.__pwned === true };
    `);
    expect(result).toEqual({ imgs: 0, scripts: 0, text: '<img src="x" onerror="window.__pwned = true"><script>window.__pwned = true</script>" onmouseover="x', pwned: false });
  });

  it('finds elements again by selector whatever their id, and redraws around an id starting with a digit', async () => {
    const result = await page.run<{ found: boolean[]; focused: string | null }>(`
      const { dom, view } = window.__ql;
      const app = document.getElementById('app');
      const ids = ['1abc', '-2x', 'a b', 'é"q', '0'];
      app.innerHTML = ids.map((id) => '<span id="' + id.replace(/"/g, '&quot;') + '"></span>').join('');
      const found = [...app.children].map((el) => document.querySelector(dom.selectorFor(el)) === el);
      const host = view.createViewHost(app);
      host.innerHTML = '<input id="42" value="a">';
      app.querySelector('input').focus();
      host.innerHTML = '<input id="42" value="b">';
      return { found, focused: document.activeElement && document.activeElement.id };
    `);
    expect(result).toEqual({ found: [true, true, true, true, true], focused: '42' });
  });

  it('keeps the focused row when keyed rows are reordered', async () => {
    const result = await page.run<{ same: boolean; focused: string | null; order: string }>(`
      const { view } = window.__ql;
      const app = document.getElementById('app');
      const host = view.createViewHost(app);
      const rows = (keys) => '<ul>' + keys.map((k) => '<li data-key="' + k + '"><button data-action="tasks.editTask" data-task-id="' + k + '">' + k + '</button></li>').join('') + '</ul>';
      host.innerHTML = rows(['a', 'b', 'c', 'd', 'e']);
      const button = app.querySelector('[data-task-id="c"]');
      button.focus();
      host.innerHTML = rows(['e', 'c', 'd', 'b', 'a']);
      host.innerHTML = rows(['b', 'd', 'e', 'a', 'c']);
      return { same: app.querySelector('[data-task-id="c"]') === button, focused: document.activeElement.getAttribute('data-task-id'), order: [...app.querySelectorAll('li')].map((li) => li.dataset.key).join('') };
    `);
    expect(result).toEqual({ same: true, focused: 'c', order: 'bdeac' });
  });

  it('applies the palettes, densities and text sizes of the style sheet', async () => {
    const result = await page.run<Record<string, string>>(`
      const app = document.getElementById('app');
      app.innerHTML = '<div id="d" data-theme="dark"><p id="dp" style="color: var(--ql-text); background: var(--ql-bg-card)">x</p></div><div id="c" data-density="compact" style="padding: var(--ql-space-16)"></div><a id="l" style="color: var(--ql-link)">l</a><i id="g" style="color: var(--ql-accent)">g</i>';
      const cs = (id, p) => getComputedStyle(document.getElementById(id))[p];
      const root = document.documentElement;
      const out = { darkText: cs('dp', 'color'), darkCard: cs('dp', 'backgroundColor'), compact: cs('c', 'paddingTop'), link: cs('l', 'color') };
      root.setAttribute('data-text-zoom', '200');
      out.zoom = getComputedStyle(root).fontSize;
      root.removeAttribute('data-text-zoom');
      root.style.setProperty('--ql-action', '#ff0000', 'important');
      out.linkAccent = cs('l', 'color');
      out.gold = cs('g', 'color');
      root.style.removeProperty('--ql-action');
      return out;
    `);
    expect(result).toEqual({
      darkText: 'rgb(244, 245, 247)',
      darkCard: 'rgb(27, 33, 48)',
      compact: '11.52px',
      link: 'rgb(28, 44, 74)',
      zoom: '32px',
      linkAccent: 'rgb(255, 0, 0)',
      gold: 'rgb(168, 130, 63)',
    });
  });

  it('holds focus in an open modal, makes its surroundings inert and returns focus to a redrawn opener', async () => {
    const result = await page.runAsync<Record<string, unknown>>(`
      const { behaviours, view } = window.__ql;
      const app = document.getElementById('app');
      const host = view.createViewHost(app);
      const draw = (open, label) => { host.innerHTML = '<nav><button data-action="contacts.new">' + label + '</button></nav><main><p>liste</p>'
        + (open ? '<section><div role="dialog" aria-modal="true"><input name="n"><button>OK</button></div></section>' : '') + '</main>'; };
      draw(false, 'Nouveau');
      const stop = behaviours.startModalVeil(app);
      app.querySelector('[data-action="contacts.new"]').focus();
      draw(true, 'Nouveau');
      await new Promise((r) => setTimeout(r, 20));
      const out = { focusedInDialog: document.activeElement.name === 'n', navInert: app.querySelector('nav').inert, pInert: app.querySelector('main > p').inert, dialogInert: app.querySelector('[role=dialog]').closest('[inert]') !== null };
      document.querySelector('nav button').focus();
      await new Promise((r) => setTimeout(r, 20));
      out.stillInside = app.querySelector('[role=dialog]').contains(document.activeElement);
      draw(false, 'Nouveau contact');
      await new Promise((r) => setTimeout(r, 20));
      out.backOnOpener = document.activeElement.getAttribute('data-action');
      out.inertLeft = app.querySelectorAll('[inert], [data-ql-inert]').length;
      stop();
      return out;
    `);
    expect(result).toEqual({ focusedInDialog: true, navInert: true, pInert: true, dialogInert: false, stillInside: true, backOnOpener: 'contacts.new', inertLeft: 0 });
  });

  it('lets Escape cancel a deletion before the form that holds it', async () => {
    const clicked = await page.run<string[]>(`
      const { behaviours } = window.__ql;
      const app = document.getElementById('app');
      app.innerHTML = '<form data-form="agendaEvent"><button type="button" data-action="agenda.cancelEvent">Annuler</button>'
        + '<button type="button" data-action="agenda.cancelDeleteEvent">Garder</button><button type="button" disabled data-action="tasks.cancelTask">x</button></form>';
      const clicked = [];
      app.addEventListener('click', (e) => clicked.push(e.target.getAttribute('data-action')));
      const stop = behaviours.installEscapeKey(document, { otherPanelsShown: () => false });
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
      app.querySelector('[data-action="agenda.cancelDeleteEvent"]').remove();
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
      stop();
      return clicked;
    `);
    expect(clicked).toEqual(['agenda.cancelDeleteEvent', 'agenda.cancelEvent']);
  });

  it('offers the context menu items whose handlers exist and runs their steps with the entity attributes', async () => {
    const result = await page.runAsync<Record<string, unknown>>(`
      const { behaviours } = window.__ql;
      const app = document.getElementById('app');
      app.innerHTML = '<ul><li data-role="task" data-task-id="t&quot;1" data-list-id="l1"><button data-action="tasks.editTask" data-task-id="t&quot;1">Tâche</button></li></ul>';
      const calls = [];
      const table = { 'tasks.editTask': (el) => calls.push('edit:' + el.getAttribute('data-task-id')), 'tasks.deleteTask': (el) => calls.push('delete:' + el.getAttribute('data-list-id')) };
      const stop = behaviours.installContextMenu(app, { tables: () => [table], translate: (k) => k, kinds: [{ kind: 'task', selector: 'li[data-role="task"][data-task-id]', items: [
        { label: 'tasks.edit', steps: ['tasks.editTask'] },
        { label: 'tasks.complete.label', steps: ['tasks.toggleComplete'] },
        { label: 'tasks.delete', steps: ['tasks.editTask', 'tasks.deleteTask'] },
      ] }] });
      const button = app.querySelector('button');
      button.focus();
      const r = button.getBoundingClientRect();
      button.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: r.left + 5, clientY: r.top + 5 }));
      const menu = document.querySelector('[data-component="entity-context-menu"]');
      const out = { labels: [...menu.querySelectorAll('[role=menuitem]')].map((b) => b.textContent), firstFocused: document.activeElement === menu.querySelector('[role=menuitem]'), role: menu.getAttribute('role') };
      menu.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown', bubbles: true }));
      document.activeElement.click();
      out.calls = calls;
      out.menuGone = !document.querySelector('[data-component="entity-context-menu"]');
      out.focusBack = document.activeElement === button;
      stop();
      return out;
    `);
    expect(result).toEqual({ labels: ['tasks.edit', 'tasks.delete'], firstFocused: true, role: 'menu', calls: ['edit:t"1', 'delete:l1'], menuGone: true, focusBack: true });
  });

  it('raises the busy indicator for a busy list after 400 ms, not for a visible busy button', async () => {
    const result = await page.runAsync<Record<string, unknown>>(`
      const { socle } = window.__ql;
      const app = document.getElementById('app');
      app.innerHTML = '<button aria-busy="true" data-action="send">Envoyer</button>';
      const stop = socle.startBusyIndicator(app, (k, p) => p ? k + ':' + p.task : k);
      await new Promise((r) => setTimeout(r, 500));
      const out = { forButton: !!app.querySelector('[data-role=busy-indicator]') };
      app.insertAdjacentHTML('beforeend', '<ul aria-busy="true" aria-label="Messages"><li>a</li></ul>');
      await new Promise((r) => setTimeout(r, 100));
      out.early = !!app.querySelector('[data-role=busy-indicator]');
      await new Promise((r) => setTimeout(r, 450));
      out.text = app.querySelector('[data-role=busy-indicator]')?.textContent ?? null;
      app.querySelector('ul').removeAttribute('aria-busy');
      await new Promise((r) => setTimeout(r, 20));
      out.after = !!app.querySelector('[data-role=busy-indicator]');
      stop();
      return out;
    `);
    expect(result).toEqual({ forButton: false, early: false, text: 'socle.busy.generic', after: false });
  });

  it('selects notices, including a settings status only when it has text', async () => {
    const result = await page.run<boolean[]>(`
      const { behaviours } = window.__ql;
      const app = document.getElementById('app');
      app.innerHTML = '<p data-role="settings-status">Enregistré</p><p data-role="settings-status"></p><p data-role="feeds-last-error" role="alert">x</p><p data-role="sync-error" role="alert">x</p>';
      return [...app.children].map((el) => el.matches(behaviours.NOTICE_SELECTOR));
    `);
    expect(result).toEqual([true, false, false, true]);
  });

  it('stores a folder column dragged to 400 pixels at text size 200 as 200, and resets on double click', async () => {
    const result = await page.run<Record<string, unknown>>(`
      const { socle } = window.__ql;
      const app = document.getElementById('app');
      const root = document.documentElement;
      root.setAttribute('data-text-zoom', '200');
      app.innerHTML = '<div id="split" style="display:flex; width: 1000px; height: 200px"><aside data-role="panel-sidebar" style="flex: none; width: calc(var(--ql-pane-folders, 120px) * var(--ql-text-zoom))"></aside>'
        + '<div data-role="pane-splitter" data-pane="folders" tabindex="0" style="flex: none; width: 4px"></div><main style="flex: 1"></main></div>';
      const sizes = [];
      const stop = socle.startSplitters({ root: app, onSize: (pane, size) => sizes.push([pane, size]) });
      const splitter = app.querySelector('[data-role=pane-splitter]');
      const aside = app.querySelector('aside');
      const start = aside.getBoundingClientRect().width;
      const x = splitter.getBoundingClientRect().left + 2;
      const ev = (type, cx) => splitter.dispatchEvent(new PointerEvent(type, { bubbles: true, cancelable: true, pointerId: 7, button: 0, clientX: cx, clientY: 10 }));
      ev('pointerdown', x);
      const resizing = root.getAttribute('data-pane-resizing');
      ev('pointermove', x + 400 - start);
      ev('pointerup', x + 400 - start);
      const out = { start, resizing, sizes: sizes.slice(), property: root.style.getPropertyValue('--ql-pane-folders'), width: aside.getBoundingClientRect().width, orientation: splitter.getAttribute('aria-orientation') };
      splitter.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
      out.afterReset = [root.style.getPropertyValue('--ql-pane-folders'), sizes[sizes.length - 1]];
      stop();
      root.removeAttribute('data-text-zoom');
      return out;
    `);
    expect(result).toEqual({ start: 240, resizing: 'column', sizes: [['folders', 200]], property: '200px', width: 400, orientation: 'vertical', afterReset: ['', ['folders', null]] });
  });

  it('returns focus to the message row after going back to the list, and reveals message references', async () => {
    const result = await page.runAsync<Record<string, unknown>>(`
      const { behaviours } = window.__ql;
      const app = document.getElementById('app');
      const rows = '<ul data-role="messages-pane-scroll"><li data-component="message-row" data-message-id="m1" tabindex="0">1</li><li data-component="message-row" data-message-id="m2" tabindex="0" aria-selected="true">2</li></ul>';
      app.innerHTML = '<section id="mail">' + rows + '<article><button data-role="back-to-list" data-message-id="m1">Retour</button></article></section>'
        + '<section data-addon-panel><span data-message-ref="m9" data-message-folder="INBOX" tabindex="0">réf</span></section>';
      const mail = document.getElementById('mail');
      const stopBack = behaviours.startBackFocus(mail);
      const back = app.querySelector('[data-role=back-to-list]');
      back.focus();
      back.click();
      mail.innerHTML = rows;
      await new Promise((r) => setTimeout(r, 20));
      const out = { afterBack: document.activeElement.getAttribute('data-message-id') };
      const revealed = [];
      let shown = 0;
      const stopRefs = behaviours.startMessageReferences(app, async (id, folder) => { revealed.push(id + '@' + folder); return true; }, () => { shown += 1; });
      app.querySelector('[data-message-ref]').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
      await new Promise((r) => setTimeout(r, 20));
      out.revealed = revealed;
      out.shown = shown;
      stopBack();
      stopRefs();
      return out;
    `);
    expect(result).toEqual({ afterBack: 'm1', revealed: ['m9@INBOX'], shown: 1 });
  });

  it('shows a tooltip on keyboard focus above its target, described by it, and hides it on Escape', async () => {
    const result = await page.runAsync<Record<string, unknown>>(`
      const { socle } = window.__ql;
      const app = document.getElementById('app');
      app.innerHTML = '<div style="padding-top: 200px"><button id="tb" data-tooltip="Archiver (E)" aria-describedby="hint">A</button><span id="hint">h</span></div>';
      const stop = socle.startTooltips(document, 500);
      const button = document.getElementById('tb');
      // A focus that the engine considers keyboard-driven.
      document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Tab', bubbles: true }));
      button.focus();
      await new Promise((r) => setTimeout(r, 20));
      const tip = document.querySelector('[data-ql-tooltip]');
      const out = { visible: button.matches(':focus-visible'), text: tip && tip.textContent, role: tip && tip.getAttribute('role'), described: button.getAttribute('aria-describedby'),
        placement: tip && tip.getAttribute('data-placement'), above: tip ? tip.getBoundingClientRect().bottom <= button.getBoundingClientRect().top - 7 : null };
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
      out.gone = !document.querySelector('[data-ql-tooltip]');
      out.describedAfter = button.getAttribute('aria-describedby');
      stop();
      return out;
    `);
    expect(result).toMatchObject({ visible: true, text: 'Archiver (E)', role: 'tooltip', placement: 'top', above: true, gone: true, describedAfter: 'hint' });
    expect(String(result.described)).toMatch(/^hint ql-tooltip-\d+$/);
  });

  it('gives an opened menu the room left below it', async () => {
    const result = await page.runAsync<string>(`
      const { view } = window.__ql;
      const app = document.getElementById('app');
      const host = view.createViewHost(app);
      host.innerHTML = '<div style="height: 300px; overflow: auto; margin-top: 20px"><details data-role="m"><summary>Menu</summary><div style="padding: 4px; border: 1px solid">x</div></details></div>';
      host.fitMenus('details[data-role="m"]');
      const details = app.querySelector('details');
      details.open = true;
      await new Promise((r) => setTimeout(r, 50));
      const menu = details.querySelector('div');
      const scroller = details.parentElement.getBoundingClientRect();
      const expected = Math.max(0, Math.floor(Math.min(innerHeight, scroller.bottom) - menu.getBoundingClientRect().top - 8)) - 10;
      return menu.style.getPropertyValue('--ql-menu-place') + ' ' + expected + 'px';
    `);
    const [got, want] = result.split(' ');
    expect(got).toBe(want);
  });

  it('offers neither rename nor delete on a special folder', async () => {
    const result = await page.run<Record<string, string[]>>(`
      const { behaviours } = window.__ql;
      const app = document.getElementById('app');
      const row = (cls, path) => '<div data-component="folder-row" class="' + cls + '"><button data-action="folder.select" data-folder-path="' + path + '">' + path + '</button></div>';
      app.innerHTML = '<div role="toolbar"><button data-action="folder.new">+</button><button data-action="folder.export">e</button></div>' + row('is-inbox is-selected', 'INBOX') + row('is-selected', 'Projets');
      const names = ['folder.select', 'folder.toggleFavorite', 'folder.rename', 'folder.export', 'folder.runRules', 'folder.delete', 'folder.new'];
      const table = Object.fromEntries(names.map((n) => [n, () => undefined]));
      const stop = behaviours.installContextMenu(app, { kinds: behaviours.MAIL_KINDS, tables: () => [table], translate: (k) => k });
      const labels = (path) => {
        app.querySelector('[data-folder-path="' + path + '"]').dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 10, clientY: 10 }));
        const menu = document.querySelector('[data-component="entity-context-menu"]');
        const out = [...menu.querySelectorAll('[role=menuitem]')].map((b) => b.textContent);
        menu.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
        return out;
      };
      const out = { inbox: labels('INBOX'), projets: labels('Projets') };
      stop();
      return out;
    `);
    expect(result).toEqual({
      inbox: ['app.context.open', 'folders.manage.export'],
      projets: ['app.context.open', 'folders.manage.renameOrMove', 'folders.manage.export', 'folders.manage.delete'],
    });
  });
});
