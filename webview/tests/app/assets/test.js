// The framework's test page: records what the end-to-end tests ask about.
(function () {
  'use strict';
  const state = { violations: [], frameReports: [], events: [] };
  window.essai = state;
  document.addEventListener('securitypolicyviolation', function (e) {
    state.violations.push({ directive: e.violatedDirective, blocked: e.blockedURI });
  });
  window.addEventListener('message', function (e) {
    state.frameReports.push({ origin: e.origin, data: e.data });
  });
  // An inline script without a hash: the policy must block it.
  const s = document.createElement('script');
  s.textContent = 'window.inlineRan = true;';
  document.head.appendChild(s);
  state.inlineRan = window.inlineRan === true;
  state.secure = window.isSecureContext === true && typeof crypto.subtle === 'object';
  // Every load of the page tells the program, which writes it out for the tests to count.
  window.__QUILLANE__.invoke('page_loaded', {}).catch(function () {});
})();
