self.onmessage = function (e) { self.postMessage('écho : ' + e.data); };
