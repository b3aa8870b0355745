// The harness page: exposes the front end's layers to the test driving the real engine.
import * as actions from '../../src/actions';
import * as behaviours from '../../src/behaviours';
import * as dom from '../../src/dom';
import * as htmlLayer from '../../src/html';
import * as morph from '../../src/morph';
import * as view from '../../src/view';
import { buildStylesheet } from '../../src/desktop-stylesheet';
import * as socle from '../../src/socle';

const style = document.createElement('style');
style.textContent = buildStylesheet();
document.head.appendChild(style);

(window as unknown as { __ql: unknown }).__ql = { actions, behaviours, dom, html: htmlLayer, morph, view, socle };
