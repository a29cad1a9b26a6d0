"""Discriminative refinement of the class means of hand_jp.dic.

The class means of a fitted Model are moved by minimum classification error
training: per training sample the loss is sigmoid(alpha x (own distance -
nearest other distance)) of the quadratic distance the engine computes (in
floating point, before the integer rounding), minimised by plain stochastic
gradient descent. Eigenvectors and eigenvalues stay as fitted. After every
epoch the means are rounded as the file stores them and the model reads the
tuning features; the epoch that reads them best is kept.

Deterministic: double precision, a fixed thread count and a seeded order.
"""
import numpy as np
import torch

ONE = 16384.0


class Refiner:
    def __init__(self, model, threads=2, seed=5):
        torch.set_num_threads(threads)
        self.model = model
        self.gen = torch.Generator().manual_seed(seed)
        self.mu = torch.tensor(model.means / ONE, requires_grad=True)
        self.vectors = torch.tensor(model.vectors / ONE)                       # C x L x K
        self.ev = torch.tensor(model.values[:, :model.l].astype(np.float64))
        self.h = float(model.b * np.float32(model.x) / model.a)
        self.s = self.h * model.a
        self.coef = model.k + model.a + model.b - 1

    def distances(self, y):
        r = y[:, None, :] - self.mu[None]
        rr = (r * r).sum(-1)
        q = torch.einsum("nck,clk->ncl", r, self.vectors)
        p = (self.ev / (self.ev + self.h) * q * q).sum(-1)
        return torch.log((rr - p).clamp_min(0) / self.s + 1) * self.coef + torch.log(self.ev + self.h).sum(1)

    def store(self):
        """Rounds the means into the model as the file holds them."""
        m = self.model
        with torch.no_grad():
            m.means = np.round(self.mu.numpy() * ONE).astype(np.int64)
        if np.abs(m.means).max() > 32767:
            raise ValueError("a refined mean leaves the 16-bit range of the file")
        m.coarse = (m.means ** 2).sum(axis=1) // 2

    def run(self, y_train, labels, score, epochs, rate, alpha, batch=512):
        """y_train: projected training features (integers, 1/16384); score():
        the tuning accuracy of the stored model. Returns the per-epoch scores."""
        y = torch.tensor(y_train / ONE)
        lab = torch.tensor(labels, dtype=torch.long)[:, None]
        opt = torch.optim.SGD([self.mu], lr=rate)
        best, kept, scores = score(), self.mu.detach().clone(), []
        for _ in range(epochs):
            order = torch.randperm(len(y), generator=self.gen)
            for i in range(0, len(y), batch):
                pick = order[i:i + batch]
                d = self.distances(y[pick])
                own = d.gather(1, lab[pick])[:, 0]
                other = d.scatter(1, lab[pick], float("inf")).min(1).values
                loss = torch.sigmoid(alpha * (own - other)).mean()
                opt.zero_grad()
                loss.backward()
                opt.step()
            self.store()
            scores.append(score())
            if scores[-1] > best:
                best, kept = scores[-1], self.mu.detach().clone()
        with torch.no_grad():
            self.mu.copy_(kept)
        self.store()
        return scores
